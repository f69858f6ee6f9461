// A picture plug-in for the tests, reading a format of the tests' own:
// "KVPIC", a mode byte, width and height (16 bits each, little-endian), then
// the pixel rows top row first, without padding. The mode says how the
// picture is delivered, well formed or not (see kvpic_format.h).
//
// Variants (compile definitions): KVPIC_FAIL, whose GetPicture always fails;
// KVPIC_NO_GET_PICTURE, which exports no GetPicture and accepts any file;
// KVPIC_FAULT_ON_LOAD, which faults as it is loaded;
// KVPIC_HANG, whose GetPicture never returns (after creating the file that
// the environment variable KVPIC_HUNG names, when set). With
// KVPIC_HOLD_SUPPORTED set, IsSupported waits as GetPicture does (see
// wait_for_go) for any file, then refuses it.
// The plug-in runs in a host process of its own, which inherits the
// environment of the tests when it starts: with KVPIC_REPORT naming a
// folder, every IsSupported call appends "name;" to log.txt there (the
// 32-bit build's name ends in "32") and leaves the bytes it was given, as
// hex, in first_bytes.txt; each load adds "name;" to loaded.txt. The modes kvpic_fault and kvpic_never of a file
// make GetPicture fault or never return on it. With KVPIC_SLOW set,
// GetPicture takes a few milliseconds; see wait_for_go for KVPIC_INSIDE.
// A call made while another thread is inside the plug-in sets KVPIC_OVERLAP
// (the plug-in, like many, is not written for two threads at once).
// KVPIC_CHECK_STACK (32 bits): IsSupported and GetPicture append to
// KVPIC_CALLERS what their caller's code does with the arguments after the
// call (see caller_takes), and GetPicture checks that the progress callback
// pops its own, appending a fault to KVPIC_STACK when not.
#include <windows.h>

#include <cstring>

#include "kvpic_format.h"

#ifndef KVPIC_NAME
#define KVPIC_NAME "kvpic"
#endif

#define EXPORT extern "C" __declspec(dllexport)

namespace {

LONG calls_inside = 0;

// Counts the calls inside the plug-in while it lives.
struct CallInside {
    CallInside() {
        if (InterlockedIncrement(&calls_inside) > 1) SetEnvironmentVariableA("KVPIC_OVERLAP", "1");
    }
    ~CallInside() { InterlockedDecrement(&calls_inside); }
};

#ifdef _WIN64
#define KVPIC_LOGGED KVPIC_NAME
#else
#define KVPIC_LOGGED KVPIC_NAME "32"
#endif

// Writes text to the file name in the KVPIC_REPORT folder, at its end or
// replacing it.
void report(const char* name, const char* text, DWORD length, int at_end) {
    char path[MAX_PATH];
    const DWORD folder = GetEnvironmentVariableA("KVPIC_REPORT", path, MAX_PATH);
    if (!folder || folder + 1 + std::strlen(name) >= MAX_PATH) return;
    path[folder] = '\\';
    std::memcpy(path + folder + 1, name, std::strlen(name) + 1);
    HANDLE file = CreateFileA(path, at_end ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, at_end ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, length, &written, nullptr);
    CloseHandle(file);
}

void log_call() { report("log.txt", KVPIC_LOGGED ";", DWORD(std::strlen(KVPIC_LOGGED ";")), 1); }

void keep_first_bytes(const BYTE* bytes) {
    static const char digits[] = "0123456789abcdef";
    static char hex[2 * kvpic_first_bytes];
    for (DWORD i = 0; i < kvpic_first_bytes; ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    report("first_bytes.txt", hex, sizeof hex, 0);
}

HANDLE open_event(const char* variable, DWORD access) {
    char name[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(variable, name, MAX_PATH);
    return length && length < MAX_PATH ? OpenEventA(access, FALSE, name) : nullptr;
}

// With KVPIC_INSIDE and KVPIC_GO naming two events: says it is inside
// the call, then waits to be let go on, and says so through the event
// KVPIC_LEFT names, when set.
void wait_for_go() {
    HANDLE inside = open_event("KVPIC_INSIDE", EVENT_MODIFY_STATE);
    HANDLE go = open_event("KVPIC_GO", SYNCHRONIZE);
    if (inside && go) {
        SetEvent(inside);
        WaitForSingleObject(go, 10000);
        if (HANDLE left = open_event("KVPIC_LEFT", EVENT_MODIFY_STATE)) {
            SetEvent(left);
            CloseHandle(left);
        }
    }
    if (inside) CloseHandle(inside);
    if (go) CloseHandle(go);
}

// The plug-in that never returns: a file says it is inside, for a test
// driving a whole program.
[[maybe_unused]] void hang() {
    char marker[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("KVPIC_HUNG", marker, MAX_PATH);
    if (length && length < MAX_PATH) {
        HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    for (;;) Sleep(INFINITE);
}

#if defined(KVPIC_CHECK_STACK) && defined(__i386__)

// Appends "text;" to the environment variable and, in the report folder
// (when set), to VARIABLE.txt: in a host process the environment is the
// host's own.
void append_to(const char* variable, const char* text) {
    char entry[256];
    if (lstrlenA(text) + 2 > int(sizeof entry)) return;
    lstrcpyA(entry, text);
    lstrcatA(entry, ";");
    char name[64];
    if (lstrlenA(variable) + 5 < int(sizeof name)) {
        lstrcpyA(name, variable);
        lstrcatA(name, ".txt");
        report(name, entry, DWORD(lstrlenA(entry)), 1);
    }
    char value[1024];
    DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    if (length >= sizeof value) length = 0;
    if (length + lstrlenA(entry) + 1 > sizeof value) return;
    lstrcpyA(value + length, entry);
    SetEnvironmentVariableA(variable, value);
}

// What the code a call returns to does first with the call's argument_bytes:
// "pops" them (add esp / lea esp / pop ecx, pop edx: what follows a call to a
// __cdecl function), "reserves" them again (sub esp: what follows a call to
// a __stdcall one when the arguments were stored, not pushed) or "none".
const char* caller_takes(const BYTE* code, int argument_bytes) {
    int popped = 0;
    if (code[0] == 0x83 && code[1] == 0xC4) popped = static_cast<signed char>(code[2]);
    else if (code[0] == 0x81 && code[1] == 0xC4) std::memcpy(&popped, code + 2, 4);
    else if (code[0] == 0x8D && code[1] == 0x64 && code[2] == 0x24) popped = static_cast<signed char>(code[3]);
    else
        while (popped < 28 && (code[popped / 4] == 0x59 || code[popped / 4] == 0x5A)) popped += 4;
    if (popped >= argument_bytes) return "pops";
    if (code[0] == 0x83 && code[1] == 0xEC && code[2] == argument_bytes) return "reserves";
    return "none";
}

// Appends "export:what" to KVPIC_CALLERS.
void note_caller(const char* export_name, const void* return_address, int argument_bytes) {
    char text[64];
    lstrcpyA(text, export_name);
    lstrcatA(text, ":");
    lstrcatA(text, caller_takes(static_cast<const BYTE*>(return_address), argument_bytes));
    append_to("KVPIC_CALLERS", text);
}

#define KVPIC_CHECK_CALLER(name, bytes) note_caller(name, __builtin_return_address(0), bytes)

#else
#define KVPIC_CHECK_CALLER(name, bytes) ((void)0)
#endif

}  // namespace

// Each load, that is each start of a host that loads it, is reported in
// loaded.txt.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) report("loaded.txt", KVPIC_LOGGED ";", DWORD(std::strlen(KVPIC_LOGGED ";")), 1);
#ifdef KVPIC_FAULT_ON_LOAD
    if (reason == DLL_PROCESS_ATTACH) {
        static volatile ULONG_PTR bad_address = 16;
        *reinterpret_cast<volatile int*>(bad_address) = 1;
    }
#endif
    return TRUE;
}

EXPORT int WINAPI GetPluginInfo(int number, LPSTR text, int size) {
    const char* info = number == 0 ? "00IN" : number == 1 ? KVPIC_NAME : nullptr;
    if (!info || size <= 0) return 0;
    lstrcpynA(text, info, size);
    return lstrlenA(text);
}

EXPORT int WINAPI IsSupported(LPCSTR, void* first_bytes) {
    KVPIC_CHECK_CALLER("IsSupported", 8);
    CallInside inside;
    log_call();
    const BYTE* bytes = static_cast<const BYTE*>(first_bytes);
    keep_first_bytes(bytes);
    if (GetEnvironmentVariableA("KVPIC_HOLD_SUPPORTED", nullptr, 0)) {
        wait_for_go();
        return 0;
    }
#ifdef KVPIC_NO_GET_PICTURE
    return 1;
#else
    return std::memcmp(bytes, kvpic_magic, 5) == 0;
#endif
}

#ifndef KVPIC_NO_GET_PICTURE

using Progress = int(WINAPI*)(int, int, LONG_PTR);

namespace {

// progress(step, steps, data), which must pop its 12 bytes of arguments as
// __stdcall does; the stack pointer is compared around the call itself.
[[maybe_unused]] int call_progress(Progress progress, int step, int steps, LONG_PTR data) {
#if defined(KVPIC_CHECK_STACK) && defined(__i386__)
    struct Call {
        LONG_PTR data;
        int steps;
        int step;
        Progress progress;
    } call{data, steps, step, progress};
    int result;
    DWORD before, after;
    // Arguments right to left, from a block whose address is in ebx: an
    // operand relative to esp would move with the pushes.
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 0(%[call])\n\t"
        "pushl 4(%[call])\n\t"
        "pushl 8(%[call])\n\t"
        "call *12(%[call])\n\t"
        "movl %%esp, %%edi\n\t"
        "movl %%esi, %%esp"
        : "=a"(result), "=&S"(before), "=&D"(after)
        : [call] "b"(&call)
        : "ecx", "edx", "memory", "cc");
    if (after != before) append_to("KVPIC_STACK", "the progress callback leaves its arguments on the stack");
    return result;
#else
    return progress(step, steps, data);
#endif
}

}  // namespace

EXPORT int WINAPI GetPicture(LPCSTR path, LONG_PTR offset, unsigned flag, HLOCAL* info_out, HLOCAL* pixels_out,
                             Progress progress, LONG_PTR data) {
#ifdef KVPIC_FAIL
    (void)path, (void)offset, (void)flag, (void)info_out, (void)pixels_out, (void)progress, (void)data;
    return 1;
#else
    KVPIC_CHECK_CALLER("GetPicture", 28);
    CallInside inside;
    // The host's side of the contract: a file from its start, go on when asked.
    if (offset != 0 || (flag & 7) != 0 || data != 0 || !progress || call_progress(progress, 0, 1, data) != 0)
        return 2;

#ifdef KVPIC_HANG
    hang();
#endif
    // Long enough for another thread to unload the DLL under us, were it let.
    if (GetEnvironmentVariableA("KVPIC_SLOW", nullptr, 0)) Sleep(2);
    wait_for_go();

    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    // The whole file, up to 64 MB.
    const DWORD file_size = GetFileSize(file, nullptr);
    BYTE* bytes = file_size <= (DWORD(64) << 20) ? static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, file_size + 1))
                                                 : nullptr;
    DWORD size = 0;
    const BOOL read = bytes && ReadFile(file, bytes, file_size, &size, nullptr);
    CloseHandle(file);
    struct Free {
        BYTE* bytes;
        ~Free() {
            if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
        }
    } free_bytes{bytes};
    if (!read || size < kvpic_header_bytes || std::memcmp(bytes, kvpic_magic, 5) != 0) return 4;
    if (bytes[5] == kvpic_fault) {
        // A write through a pointer the compiler cannot see to be bad.
        static volatile ULONG_PTR bad_address = 16;
        *reinterpret_cast<volatile int*>(bad_address) = 1;
    }
    if (bytes[5] == kvpic_never)
        for (;;) Sleep(INFINITE);
    KvpicDelivery d = kvpic_delivery(bytes[5], bytes[6] | bytes[7] << 8, bytes[8] | bytes[9] << 8);
    if (size < kvpic_header_bytes + d.file_pixel_bytes) return 5;

    HLOCAL info = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, d.info_bytes);
    if (!info) return 6;
    BYTE* out = static_cast<BYTE*>(LocalLock(info));
    std::memcpy(out, &d.header, d.info_bytes < 40 ? d.info_bytes : 40);
    for (DWORD i = 40; i < d.table_offset && i < d.info_bytes; ++i) out[i] = kvpic_filler;
    for (DWORD i = 0; i < d.table_entries && d.table_offset + 4 * i + 4 <= d.info_bytes; ++i) {
        const DWORD entry = kvpic_table_entry(d, i);
        std::memcpy(out + d.table_offset + 4 * i, &entry, 4);
    }
    LocalUnlock(info);

    HLOCAL pixels = nullptr;
    if (d.pixel_bytes) {
        pixels = LocalAlloc(LMEM_FIXED, d.pixel_bytes);
        if (!pixels) {
            LocalFree(info);
            return 6;
        }
        kvpic_rows(d, bytes + kvpic_header_bytes, static_cast<BYTE*>(pixels), d.pixel_bytes);
    }
    *info_out = info;
    *pixels_out = pixels;
    return 0;
#endif
}

#endif
