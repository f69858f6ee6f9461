// Shared by the tests that run against the shell namespace under Wine.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <string>

// COM for the length of a test.
struct ComScope {
    // Initializes COM on the constructing thread, and the destructor uninitializes it, so the
    // object must be destroyed on that same thread.
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
    // Copies are deleted, so each CoInitialize is matched by exactly one CoUninitialize.
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// Sets Explorer's HideFileExt for the current user and puts the old value
// back (or removes it) afterwards. Windows hides only the extensions of
// registered types when it is 1; Wine hides every extension.
class HideFileExtSetting {
public:
    // Opens or creates the key, remembers whether HideFileExt existed and its value, then writes
    // the new one.
    explicit HideFileExtSetting(DWORD hide) {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        // Only a DWORD is read; a stored value longer than that fails the query and counts as
        // absent, so the destructor deletes it.
        DWORD size = sizeof old_;
        had_value_ = RegQueryValueExA(key_, "HideFileExt", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
                     ERROR_SUCCESS;
        RegSetValueExA(key_, "HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hide), sizeof hide);
    }
    // Puts the old DWORD back, or removes the value when there was none before.
    ~HideFileExtSetting() {
        if (had_value_) {
            RegSetValueExA(key_, "HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        } else {
            RegDeleteValueA(key_, "HideFileExt");
        }
        RegCloseKey(key_);
    }
    // Copies are deleted, so the value is restored once and the key closed once.
    HideFileExtSetting(const HideFileExtSetting&) = delete;
    HideFileExtSetting& operator=(const HideFileExtSetting&) = delete;

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_value_ = false;
};

// A file of the given size, filled with its size's low byte.
inline bool make_file(const std::string& path, size_t size) {
    // CREATE_ALWAYS replaces any existing file, and a share mode of 0 keeps it closed to others
    // until CloseHandle.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // char(size) keeps the low byte: a size of 10 fills every byte with 0x0A, and 300 with 0x2C.
    std::string bytes(size, char(size));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(size), &written, nullptr);
    CloseHandle(file);
    // A short write counts as failure as well as a failed call.
    return ok && written == size;
}

// An IShellFolder whose display names and order come from the test; every
// other call fails.
struct FakeShellFolder : IShellFolder {
    // Left empty, GetDisplayNameOf returns E_NOTIMPL.
    std::function<HRESULT(PCUITEMID_CHILD, SHGDNF, STRRET*)> display_name;
    std::function<HRESULT(PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE)> compare;
    // Counts every CompareIDs call, whether or not compare is set.
    int compare_calls = 0;
    // Starts at 1 for its owner; Release only counts down and never deletes, so the folder can be
    // a plain member of a fixture.
    LONG references = 1;

    // Like every failing method here that has an out pointer, it clears it first, so callers never
    // read an uninitialized value.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE* list,
                                               ULONG*) override {
        *list = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList** enumerator) override {
        *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override {
        ++compare_calls;
        return compare ? compare(a, b) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD item, SHGDNF flags, STRRET* name) override {
        return display_name ? display_name(item, flags, name) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD* out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
};
