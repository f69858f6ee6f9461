#include "shell/wide_path.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr WCHAR kBackslash = u'\\';

}  // namespace

std::size_t wide_length(const WCHAR* text) {
    std::size_t length = 0;
    if (text)
        while (text[length]) ++length;
    return length;
}

int wide_equal(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return a == b;
    const std::size_t length = wide_length(a);
    return length == wide_length(b) && std::memcmp(a, b, length * sizeof(WCHAR)) == 0;
}

const WCHAR* wide_path_file_name(const WCHAR* path) {
    const WCHAR* found = nullptr;
    for (const WCHAR* at = path; at && *at; ++at)
        if (*at == kBackslash) found = at + 1;
    return found;
}

int wide_path_cut_last(WCHAR* path) {
    const WCHAR* name = wide_path_file_name(path);
    if (!name || !*name) return 0;
    // C:\dir\sub: name points at index 7, so end is 6 and the path becomes C:\dir; for C:\x end is
    // 2, hence the drive check below.
    std::size_t end = std::size_t(name - path) - 1;
    // "C:\x" keeps "C:\": a drive without its backslash is the drive's
    // current directory, another folder.
    if (end == 2 && path[1] == u':') end = 3;
    path[end] = 0;
    return 1;
}

int wide_copy(const WCHAR* text, WCHAR* out, std::size_t units) {
    const std::size_t length = wide_length(text);
    if (length + 1 > units) {
        if (units) out[0] = 0;
        return 0;
    }
    std::memcpy(out, text, length * sizeof(WCHAR));
    out[length] = 0;
    return 1;
}

int wide_path_join(const WCHAR* folder, const WCHAR* name, WCHAR* out, std::size_t units) {
    const std::size_t folder_length = wide_length(folder), name_length = wide_length(name);
    const bool separator = folder_length && folder[folder_length - 1] != kBackslash;
    const std::size_t total = folder_length + (separator ? 1 : 0) + name_length;
    if (total + 1 > units) {
        if (units) out[0] = 0;
        return 0;
    }
    // folder C:\dir (6 units) with name a.txt (5) adds one separator: total 12, so 13 units are
    // needed.
    std::memmove(out, folder, folder_length * sizeof(WCHAR));
    if (separator) out[folder_length] = kBackslash;
    std::memcpy(out + total - name_length, name, name_length * sizeof(WCHAR));
    out[total] = 0;
    return 1;
}

int is_file_system_path(const WCHAR* path) {
    if (!path) return 0;
    const WCHAR drive = WCHAR(path[0] | 0x20);
    if (drive >= u'a' && drive <= u'z' && path[1] == u':' && path[2] == kBackslash) return 1;
    return path[0] == kBackslash && path[1] == kBackslash && path[2] && path[2] != kBackslash && path[2] != u'?' &&
           path[2] != u'.';
}

int wide_is_program_name(const WCHAR* name) {
    const WCHAR* dot = nullptr;
    for (const WCHAR* at = name; at && *at; ++at)
        if (*at == u'.') dot = at;
    if (!dot) return 0;
    for (const char* program : {"exe", "com", "bat"}) {
        int matched = 0;
        while (matched < 3 && dot[1 + matched] && (dot[1 + matched] | 0x20) == program[matched]) ++matched;
        if (matched == 3) return 1;
    }
    return 0;
}

std::vector<WCHAR> long_path_form(const WCHAR* path) {
    if (!is_file_system_path(path)) return {};
    const std::size_t length = wide_length(path);
    std::vector<WCHAR> form;
    // A path of 259 units keeps the plain form; 260 or more gets the prefix.
    if (length >= MAX_PATH) {
        // \\?\C:\dir\... and \\?\UNC\server\share\... (one backslash of the
        // server's two stays).
        const bool unc = path[0] == kBackslash;
        for (WCHAR unit : {kBackslash, kBackslash, WCHAR(u'?'), kBackslash}) form.push_back(unit);
        if (unc) {
            for (WCHAR unit : {WCHAR(u'U'), WCHAR(u'N'), WCHAR(u'C')}) form.push_back(unit);
            // Skipping one backslash turns \\server into \\?\UNC\server, the prefix supplying the
            // other.
            ++path;
        }
    }
    form.insert(form.end(), path, path + wide_length(path) + 1);
    return form;
}
