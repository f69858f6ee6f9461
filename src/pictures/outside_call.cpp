#include "pictures/outside_call.h"

namespace {

enum GateState { gate_working, gate_outside, gate_left_behind };

thread_local OutsideCallGate* thread_gate = nullptr;
// Whether this thread holds its gate's turn.
thread_local int thread_has_turn = 0;

}  // namespace

// A semaphore rather than a lock: a waiter left behind must be able to give
// up its wait, and no thread owns it.
HANDLE outside_turn_new() { return CreateSemaphoreA(nullptr, 1, 1, nullptr); }

void outside_gate_open(OutsideCallGate* gate, HANDLE turn) {
    gate->state = gate_working;
    gate->turn = turn;
    gate->stepped_out = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    gate->let_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void outside_gate_close(OutsideCallGate* gate) {
    if (gate->stepped_out) CloseHandle(gate->stepped_out);
    if (gate->let_go) CloseHandle(gate->let_go);
    gate->stepped_out = nullptr;
    gate->let_go = nullptr;
}

void outside_gate_use(OutsideCallGate* gate) { thread_gate = gate; }

int outside_call_begin() {
    OutsideCallGate* gate = thread_gate;
    if (!gate) return 1;
    // Outside already while waiting for the turn: another thread's call may
    // never return. Only this thread leaves "working"; a thread left behind
    // stays so.
    int expected = gate_working;
    if (!gate->state.compare_exchange_strong(expected, gate_outside)) return 0;
    if (gate->stepped_out) SetEvent(gate->stepped_out);
    HANDLE turn = gate->turn;
    if (!turn) return 1;  // no turn to take: call at once
    HANDLE handles[2] = {turn, gate->let_go};
    const DWORD woke = WaitForMultipleObjects(gate->let_go ? 2 : 1, handles, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) return 0;
    if (gate->state == gate_left_behind) {
        ReleaseSemaphore(turn, 1, nullptr);
        return 0;
    }
    thread_has_turn = 1;
    return 1;
}

int outside_call_end() {
    OutsideCallGate* gate = thread_gate;
    if (!gate) return 1;
    if (thread_has_turn) {
        thread_has_turn = 0;
        ReleaseSemaphore(gate->turn, 1, nullptr);
    }
    // The stopping thread may have left it behind since it went outside.
    int expected = gate_outside;
    return gate->state.compare_exchange_strong(expected, gate_working);
}

int outside_call_left_behind() {
    OutsideCallGate* gate = thread_gate;
    return gate && gate->state == gate_left_behind;
}

int outside_gate_wait(OutsideCallGate* gate, HANDLE thread) {
    HANDLE handles[2] = {thread, gate->stepped_out};
    const DWORD count = gate->stepped_out ? 2 : 1;
    for (;;) {
        int expected = gate_outside;
        if (gate->state.compare_exchange_strong(expected, gate_left_behind)) {
            // A thread still waiting for its turn gives the wait up.
            if (gate->let_go) SetEvent(gate->let_go);
            return 0;
        }
        // Each step outside sets the event after the state, so none is missed.
        const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) return 1;
        if (woke != WAIT_OBJECT_0 + 1) {
            // Cannot happen with live handles; never go on while it runs.
            WaitForSingleObject(thread, INFINITE);
            return 1;
        }
    }
}
