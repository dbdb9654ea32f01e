#pragma once
// One opened registry key, local or on another machine, closed exactly once.
#include <cstdint>
#include <optional>

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace kx::orka::osdep {

class RegKey {
public:
    // The predefined key a path starts from; any other value opens nothing.
    enum class Root : int {
        CurrentUser = 0,
        LocalMachine = 1,
        ClassesRoot = 2,
        Users = 3,
        LocalMachine32 = 4, // HKLM in its 32-bit view
        LocalMachine64 = 5, // HKLM in its 64-bit view
    };

    // A null prefix is "Software\Velmora\", a null machine the local one.
    RegKey(Root root, const TaskWString& subKey, bool readOnly, bool create, const wchar_t* prefix = nullptr,
           const wchar_t* machine = nullptr);
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // A REG_DWORD of exactly four bytes; anything else throws, or gives the
    // default when throwOnError is false.
    std::uint32_t GetDWORD(const wchar_t* name, std::uint32_t defaultValue, bool throwOnError) const;
    std::uint32_t GetDWORD(const wchar_t* name) const { return GetDWORD(name, 0, true); }

    // A REG_SZ or REG_EXPAND_SZ as stored (references are not expanded). A
    // null default is the empty text.
    TaskWString GetString(const wchar_t* name, const TaskWString* defaultValue, bool throwOnError) const;
    TaskWString GetString(const wchar_t* name) const { return GetString(name, nullptr, true); }
    // A REG_SZ as stored, a REG_EXPAND_SZ with its environment references
    // expanded, as the system reads a path that an installer wrote. Throws
    // as GetString does.
    TaskWString GetExpandedString(const wchar_t* name) const;

private:
    // GetString, telling the value's type.
    TaskWString ReadString(const wchar_t* name, const TaskWString* defaultValue, bool throwOnError,
                           unsigned long& type) const;

    // Another machine's registry: its root key and the network session
    // behind it, both released when the object goes.
    class RemoteRoot {
    public:
        RemoteRoot(const wchar_t* machine, HKEY predefined);
        ~RemoteRoot();
        RemoteRoot(const RemoteRoot&) = delete;
        RemoteRoot& operator=(const RemoteRoot&) = delete;
        HKEY Get() const noexcept { return root.Get(); }

    private:
        void CancelSession() const noexcept;

        TaskWString machine;
        UniqueRegistryKey root;
    };

    // Members go in reverse: the key closes before the remote root.
    std::optional<RemoteRoot> remote;
    UniqueRegistryKey key;
};

} // namespace kx::orka::osdep
