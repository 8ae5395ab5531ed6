#pragma once
// Owners of what Windows hands out to be given back: kernel handles, folder
// searches, registry keys, COM interfaces and apartments, shell strings. Each
// closes what it holds when it goes, so no early return leaks one.
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace platform {

// A value that one function closes, with one value meaning "none".
template <typename Traits>
class Owned {
public:
    using Value = typename Traits::Value;

    Owned() = default;
    explicit Owned(Value v) : v_(Traits::valid(v) ? v : Traits::none()) {}
    Owned(Owned&& o) noexcept : v_(std::exchange(o.v_, Traits::none())) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            close();
            v_ = std::exchange(o.v_, Traits::none());
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { close(); }

    void close() {
        if (Traits::valid(v_)) Traits::close(v_);
        v_ = Traits::none();
    }
    Value get() const { return v_; }
    // Hands the value over to a caller that closes it itself.
    Value release() { return std::exchange(v_, Traits::none()); }
    // For the calls that return the value through a pointer.
    Value* out() {
        close();
        return &v_;
    }
    explicit operator bool() const { return Traits::valid(v_); }

private:
    Value v_ = Traits::none();
};

struct KernelHandleTraits {
    using Value = HANDLE;
    static HANDLE none() { return nullptr; }
    // CreateFileW fails with INVALID_HANDLE_VALUE, most others with null.
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};

struct FindHandleTraits {
    using Value = HANDLE;
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(HANDLE h) { FindClose(h); }
};

struct RegKeyTraits {
    using Value = HKEY;
    static HKEY none() { return nullptr; }
    static bool valid(HKEY k) { return k != nullptr; }
    static void close(HKEY k) { RegCloseKey(k); }
};

// Memory from CoTaskMemAlloc, as the shell returns its strings.
struct CoTaskStringTraits {
    using Value = PWSTR;
    static PWSTR none() { return nullptr; }
    static bool valid(PWSTR p) { return p != nullptr; }
    static void close(PWSTR p) { CoTaskMemFree(p); }
};

// A file, pipe, process or thread handle.
using Handle = Owned<KernelHandleTraits>;
// A FindFirstFileW search.
using FindHandle = Owned<FindHandleTraits>;
// An open registry key.
using RegKey = Owned<RegKeyTraits>;
// A string the shell allocated (SHGetKnownFolderPath, IShellItem::GetDisplayName).
using CoTaskString = Owned<CoTaskStringTraits>;

// One reference to a COM interface.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM set up on this thread for the scope; undone only when this set it up
// (or joined an apartment already there, which must be balanced too).
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
        : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

}  // namespace platform
