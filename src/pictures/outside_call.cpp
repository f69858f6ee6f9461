#include "pictures/outside_call.h"

namespace {

enum GateState { gate_working, gate_outside, gate_left_behind };

thread_local OutsideCallGate* thread_gate = nullptr;

}  // namespace

void outside_gate_open(OutsideCallGate* gate) {
    gate->state = gate_working;
    gate->stepped_out = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

void outside_gate_close(OutsideCallGate* gate) {
    if (gate->stepped_out) CloseHandle(gate->stepped_out);
    gate->stepped_out = nullptr;
}

void outside_gate_use(OutsideCallGate* gate) { thread_gate = gate; }

void outside_call_begin() {
    OutsideCallGate* gate = thread_gate;
    if (!gate) return;
    // Only this thread leaves "working"; a thread left behind stays so.
    int expected = gate_working;
    if (gate->state.compare_exchange_strong(expected, gate_outside) && gate->stepped_out) SetEvent(gate->stepped_out);
}

int outside_call_end() {
    OutsideCallGate* gate = thread_gate;
    if (!gate) return 1;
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
        if (gate->state.compare_exchange_strong(expected, gate_left_behind)) return 0;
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
