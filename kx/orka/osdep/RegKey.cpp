/*
 * Opens or creates a registry key under a predefined root, optionally on another machine, and
 * reads DWORD and string values from it. Each read queries twice: first for the size alone, then
 * for the type and data. A failure either throws a WinError or InvalidOperation with this file as
 * its location, or returns the caller's default. For a remote key, RemoteRoot holds the connected
 * root; the member order closes the opened key before that root and its network session are
 * released.
 */
#include "kx/orka/osdep/RegKey.h"

#include <windows.h>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/SharedLibrary.h"

namespace kx::orka::osdep {

namespace {

constexpr const char* kSource = "kx\\orka\\osdep\\RegKey";
constexpr const wchar_t* kDefaultPrefix = L"Software\\Velmora\\";
constexpr REGSAM kReadOnlyAccess = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
constexpr REGSAM kReadWriteAccess = kReadOnlyAccess | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
// These view flags are added only for the explicit 32- and 64-bit selectors, so plain LocalMachine
// uses the process's own view.
constexpr REGSAM kView32 = 0x0200; // KEY_WOW64_32KEY
constexpr REGSAM kView64 = 0x0100; // KEY_WOW64_64KEY

using Root = RegKey::Root;

// An unknown selector gives no root, and the system refuses the open.
HKEY RootOf(Root selector)
{
    switch (selector) {
    case Root::CurrentUser: return HKEY_CURRENT_USER;
    case Root::LocalMachine:
    case Root::LocalMachine32:
    case Root::LocalMachine64: return HKEY_LOCAL_MACHINE;
    case Root::ClassesRoot: return HKEY_CLASSES_ROOT;
    case Root::Users: return HKEY_USERS;
    default: return nullptr;
    }
}

REGSAM AccessFor(Root selector, bool readOnly, bool create)
{
    // Creating always asks for read-write access, whatever readOnly says.
    REGSAM access = readOnly && !create ? kReadOnlyAccess : kReadWriteAccess;
    if (selector == Root::LocalMachine32)
        access |= kView32;
    else if (selector == Root::LocalMachine64)
        access |= kView64;
    return access;
}

[[noreturn]] void ThrowRegistryError(LONG result, std::uint32_t line)
{
    throw exception::WithLocation(WinError(static_cast<std::int32_t>(result)), kSource, line);
}

[[noreturn]] void ThrowWrongValue(std::uint32_t line)
{
    throw exception::WithLocation(exception::InvalidOperation(), kSource, line);
}

// The text with its %NAME% references replaced from the process's
// environment; unknown names stay as they are.
TaskWString ExpandEnvironment(const TaskWString& text)
{
    // Called without a buffer, this returns the size needed, terminator included. The loop retries
    // with the newer size whenever the second call needs more room than it was given.
    DWORD room = ExpandEnvironmentStringsW(text.CStr(), nullptr, 0);
    for (;;) {
        if (room == 0)
            throw exception::WithLocation(WinError(), kSource, __LINE__);
        TaskWString expanded(room, L'\0');
        const DWORD needed = ExpandEnvironmentStringsW(text.CStr(), expanded.Data(), room);
        if (needed != 0 && needed <= room)
            return expanded.Substr(0, needed - 1);
        // A needed count of 0 means the call failed, and the next pass throws the last error.
        room = needed; // the environment grew meanwhile
    }
}

} // namespace

RegKey::RemoteRoot::RemoteRoot(const wchar_t* machine, HKEY predefined) : machine(machine)
{
    const LONG result = RegConnectRegistryW(machine, predefined, root.Receive());
    if (result != ERROR_SUCCESS)
        ThrowRegistryError(result, 159);
}

RegKey::RemoteRoot::~RemoteRoot()
{
    // Without a connected root there is no session to end.
    if (!root)
        return;
    root.Reset(); // the key goes before the session it came through
    CancelSession();
}

// mpr.dll is needed only here, so it is loaded only here.
void RegKey::RemoteRoot::CancelSession() const noexcept
{
    try {
        typedef DWORD(WINAPI * CancelConnection)(LPCWSTR, DWORD, BOOL);
        // Loaded from the system folder and unloaded again when this scope ends. A missing symbol
        // throws, and the catch below absorbs it.
        SharedLibrary mpr(TaskWString(L"mpr.dll"), true, false);
        const auto cancel =
            reinterpret_cast<CancelConnection>(mpr.GetSymbol(TaskString("WNetCancelConnection2W"), false));
        // The session is named by the machine name with "\ipc$" appended.
        const TaskWString session = machine + TaskWString(L"\\ipc$");
        cancel(session.CStr(), 0, FALSE);
    } catch (...) {
        // Without the network library there is no session to end.
    }
}

RegKey::RegKey(Root root, const TaskWString& subKey, bool readOnly, bool create, const wchar_t* prefix,
               const wchar_t* machine)
{
    HKEY rootKey = RootOf(root);
    if (machine) {
        // From here the path is resolved in the other machine's root key.
        remote.emplace(machine, rootKey);
        rootKey = remote->Get();
    }
    // Prefix and sub-key are joined with no separator added. For example, sub-key "Common\ORKA
    // Shared" with the default prefix gives "Software\Velmora\Common\ORKA Shared".
    const TaskWString path = TaskWString(prefix ? prefix : kDefaultPrefix) + subKey;
    const REGSAM access = AccessFor(root, readOnly, create);
    const LONG result =
        create ? RegCreateKeyExW(rootKey, path.CStr(), 0, nullptr, 0, access, nullptr, key.Receive(), nullptr)
               : RegOpenKeyExW(rootKey, path.CStr(), 0, access, key.Receive());
    if (result != ERROR_SUCCESS)
        ThrowRegistryError(result, 191);
}

std::uint32_t RegKey::GetDWORD(const wchar_t* name, std::uint32_t defaultValue, bool throwOnError) const
{
    // The first query reads only the size, so a value whose size is not four bytes is rejected
    // before any data is read into the four-byte variable.
    DWORD size = 0;
    LONG result = RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, &size);
    if (result != ERROR_SUCCESS) {
        if (throwOnError)
            ThrowRegistryError(result, 421);
        return defaultValue;
    }
    if (size != sizeof(DWORD)) {
        if (throwOnError)
            ThrowWrongValue(418);
        return defaultValue;
    }
    DWORD type = 0;
    DWORD value = 0;
    // Type and size are checked again because the value can change between the two queries.
    result = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (result != ERROR_SUCCESS) {
        if (throwOnError)
            ThrowRegistryError(result, 415);
        return defaultValue;
    }
    if (type != REG_DWORD || size != sizeof(DWORD)) {
        if (throwOnError)
            ThrowWrongValue(412);
        return defaultValue;
    }
    return value;
}

TaskWString RegKey::GetString(const wchar_t* name, const TaskWString* defaultValue, bool throwOnError) const
{
    DWORD type = REG_NONE;
    return ReadString(name, defaultValue, throwOnError, type);
}

TaskWString RegKey::GetExpandedString(const wchar_t* name) const
{
    DWORD type = REG_NONE;
    const TaskWString stored = ReadString(name, nullptr, true, type);
    // ReadString has set the type; only REG_EXPAND_SZ is expanded.
    return type == REG_EXPAND_SZ ? ExpandEnvironment(stored) : stored;
}

TaskWString RegKey::ReadString(const wchar_t* name, const TaskWString* defaultValue, bool throwOnError,
                               unsigned long& type) const
{
    // Returns a copy of the default, or the empty text when none is given.
    const auto fallback = [&] { return defaultValue ? *defaultValue : TaskWString(); };
    DWORD size = 0;
    LONG result = RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, &size);
    if (result != ERROR_SUCCESS) {
        if (throwOnError)
            ThrowRegistryError(result, 335);
        return fallback();
    }
    // One spare byte, so the data's last unit is whole even for an odd size.
    TaskBlock<BYTE> data((SafeInteger(size) + SafeInteger(1)).Value());
    // On success, size becomes the number of bytes actually written, which can differ from the
    // first answer.
    result = RegQueryValueExW(key.Get(), name, nullptr, &type, data.Get(), &size);
    if (result != ERROR_SUCCESS) {
        if (throwOnError)
            ThrowRegistryError(result, 332);
        return fallback();
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        if (throwOnError)
            ThrowWrongValue(329);
        return fallback();
    }
    const wchar_t* text = reinterpret_cast<const wchar_t*>(data.Get());
    // An odd byte count rounds down: 7 bytes give 3 units.
    const DWORD units = size / sizeof(wchar_t);
    DWORD length = 0;
    // The scan stops at the first NUL or at the data's end, so a value stored without a terminator
    // is still read whole, and anything after an embedded NUL is dropped.
    while (length < units && text[length] != L'\0')
        ++length;
    return TaskWString(text, text + length);
}

} // namespace kx::orka::osdep
