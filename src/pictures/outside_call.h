// Calls into outside code (Susie plug-ins) that a thread waiting for their
// caller may leave behind. A plug-in may take any time or never return, and
// closing Korvane or leaving a folder must not wait for it.
//
// The calling thread has a gate and marks every such call. The thread that
// stops it waits only while it runs Korvane's own code; once it is inside a
// call, or waiting for its turn to make one, it is left behind there. A
// thread left behind finishes its call (or gives up its wait), then touches
// nothing shared and ends. What the call itself uses (its arguments on the
// caller's stack, the plug-in's module, the plug-in list) is kept alive by
// the caller's own references, never freed under it.
//
// Threads whose gates share a turn (the decoders of one thumbnail run) make
// their outside calls one at a time: nothing says outside code may be
// entered by two threads at once. A thread without a turn (the GUI thread)
// calls at once, as it must never wait for outside code it did not call
// itself; so does the next run, whose turn is its own, beside a call left
// behind that may never return.
// Windows only, like the plug-ins.
#pragma once

#include <windows.h>

#include <atomic>

// One per thread that may be left behind; shared by that thread and the
// one that stops it, each keeping it alive while it may use it.
struct OutsideCallGate {
    std::atomic<int> state;  // working, outside or left behind
    HANDLE stepped_out;      // auto-reset event, set whenever the thread goes outside; may be null
    HANDLE let_go;           // manual-reset event, set once the thread is left behind; may be null
    HANDLE turn;             // the turn it shares with other gates, not its own; may be null
};

// turn: one from outside_turn_new, which the caller keeps open while the
// gate is used, or null for none.
void outside_gate_open(OutsideCallGate* gate, HANDLE turn);
void outside_gate_close(OutsideCallGate* gate);
// A new turn for gates to share, closed with CloseHandle; null when none
// could be made (the calls are then not kept apart).
HANDLE outside_turn_new();

// The calling thread's gate from now on; null: none, its calls are waited
// for like any other code.
void outside_gate_use(OutsideCallGate* gate);

// On the calling thread, around each call into outside code. begin waits
// for the thread's turn; 0 when the thread was left behind meanwhile: it
// then makes no call (and no end) and gives up its work. end gives 0 when
// the thread was left behind during the call: the caller then gives up its
// work without touching anything shared.
int outside_call_begin();
int outside_call_end();
// The calling thread has been left behind (a plug-in's progress callback
// asks this to tell the plug-in to give up).
int outside_call_left_behind();

// On the stopping thread, once the thread has been asked to stop: waits
// until it ends (1) or is inside an outside call, where it is left behind
// (0). Never waits for outside code.
int outside_gate_wait(OutsideCallGate* gate, HANDLE thread);
