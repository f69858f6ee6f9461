// How tests drive the test plug-in: its files, and the named events through
// which a call into GetPicture says it is inside, is let go on, and has left.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kvpic_format.h"

// A picture file of the plug-in's format, delivered in the given mode.
inline std::vector<BYTE> kvpic_file(char mode, int width, int height) {
    std::vector<BYTE> bytes = {'K', 'V', 'P', 'I', 'C', BYTE(mode), BYTE(width), BYTE(width >> 8),
                               BYTE(height), BYTE(height >> 8)};
    const std::size_t pixels = std::size_t(width) * height * (kvpic_bits(mode) / 8);
    for (std::size_t i = 0; i < pixels; ++i) bytes.push_back(BYTE(i * 7 + 3));
    return bytes;
}

// A manual-reset event named in the environment variable the plug-in reads
// (KVPIC_INSIDE, KVPIC_GO, KVPIC_LEFT) for as long as it lives. The plug-in
// runs in a host process, which takes the environment when it starts: make
// the events before the host that is to see them starts.
struct KvpicEvent {
    const char* variable;
    HANDLE handle;
    KvpicEvent(const char* variable, const char* role) : variable(variable) {
        const std::string name = std::string("kvpic-") + role + "-" + std::to_string(GetCurrentProcessId());
        handle = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        SetEnvironmentVariableA(variable, name.c_str());
    }
    ~KvpicEvent() {
        SetEnvironmentVariableA(variable, nullptr);
        if (handle) CloseHandle(handle);
    }
    KvpicEvent(const KvpicEvent&) = delete;
    KvpicEvent& operator=(const KvpicEvent&) = delete;
};

// The three events of one call: inside, go on, left.
struct KvpicCallEvents {
    KvpicEvent inside{"KVPIC_INSIDE", "inside"};
    KvpicEvent go{"KVPIC_GO", "go"};
    KvpicEvent left{"KVPIC_LEFT", "left"};
    bool made() const { return inside.handle && go.handle && left.handle; }
};
