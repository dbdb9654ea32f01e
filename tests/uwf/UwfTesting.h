// What the tests of the simulated UWF share: a fresh machine of their own
// for each test, reached through WMI as a client reaches it.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <doctest/doctest.h>

#include <cstdint>
#include <string>

#include "UwfSimControl.h"
#include "WmiClient.h"
#include "support/TestSupport.h"

namespace uwftest {

// The ReturnValues and HRESULTs docs/uwf.md gives.
inline constexpr std::uint32_t kDone = 0;
inline constexpr std::uint32_t kInvalidParameter = static_cast<std::uint32_t>(WBEM_E_INVALID_PARAMETER);
inline constexpr std::uint32_t kNotFound = static_cast<std::uint32_t>(WBEM_E_NOT_FOUND);
inline constexpr std::uint32_t kInvalidOperation = static_cast<std::uint32_t>(WBEM_E_INVALID_OPERATION);
inline constexpr std::uint32_t kNotSupported = static_cast<std::uint32_t>(WBEM_E_NOT_SUPPORTED);

// WMI's statuses as the HRESULTs calls answer.
namespace hr {
inline constexpr HRESULT kFailed = static_cast<HRESULT>(WBEM_E_FAILED);
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(WBEM_E_NOT_FOUND);
inline constexpr HRESULT kAccessDenied = static_cast<HRESULT>(WBEM_E_ACCESS_DENIED);
inline constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(WBEM_E_TYPE_MISMATCH);
inline constexpr HRESULT kInvalidClass = static_cast<HRESULT>(WBEM_E_INVALID_CLASS);
inline constexpr HRESULT kInvalidQuery = static_cast<HRESULT>(WBEM_E_INVALID_QUERY);
inline constexpr HRESULT kInvalidObjectPath = static_cast<HRESULT>(WBEM_E_INVALID_OBJECT_PATH);
inline constexpr HRESULT kInvalidMethod = static_cast<HRESULT>(WBEM_E_INVALID_METHOD);
inline constexpr HRESULT kInvalidMethodParameters = static_cast<HRESULT>(WBEM_E_INVALID_METHOD_PARAMETERS);
inline constexpr HRESULT kReadOnly = static_cast<HRESULT>(WBEM_E_READ_ONLY);
} // namespace hr

// A state file of the test's own in a scratch folder on C:, named to every
// process the test starts, and a fresh machine in it.
class FreshMachine {
public:
    FreshMachine() { REQUIRE(UwfSim_ResetMachine() == 0); }

    const Wmi& Client() const { return wmi; }
    // A folder of the test's own on C:, as a path on that volume
    // ("\users\...\Temp\..."), and as a path of the computer.
    std::wstring Relative(const std::wstring& name = {}) const
    {
        const std::wstring full = Full(name);
        REQUIRE(full.compare(0, 2, L"C:") == 0);
        return full.substr(2);
    }
    std::wstring Full(const std::wstring& name = {}) const
    {
        return name.empty() ? scratch.Path() : scratch.File(name.c_str());
    }
    std::string StateBytes() const { return testsupport::ReadFileBytes(statePath); }

    // UWF on and C: protected in the current session.
    void ProtectC() const
    {
        REQUIRE(wmi.CallOn(L"UWF_Filter", L"Enable").returnValue == kDone);
        REQUIRE(wmi.CallOnVolume(L"C:", false, L"Protect").returnValue == kDone);
        REQUIRE(UwfSim_Restart() == 0);
    }

private:
    testsupport::ScratchDirectory scratch;
    std::wstring statePath = scratch.File(L"uwf-state.txt");
    testsupport::ScopedEnvironment state{L"UWFSIM_STATE", statePath.c_str()};
    ComApartment com;
    Wmi wmi;
};

inline Variant Text(const wchar_t* text)
{
    return Variant::Text(text);
}

} // namespace uwftest
