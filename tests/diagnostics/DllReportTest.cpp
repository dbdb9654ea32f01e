// Unexpected failures of an export, as a host sees them: the built library is
// loaded beside the stand-in runtime and write filter, and a scripted result
// of the write filter that the export does not expect is reported.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "EventLogView.h"
#include "kxfbwfapi.h"
#include "standins/fbwflib/FbwfSimControl.h"
#include "support/ExportBinder.h"
#include "support/TestSupport.h"

using testsupport::ScopedRegistryValue;

namespace {

class Module {
public:
    explicit Module(const wchar_t* name) : handle(LoadLibraryW(testsupport::ProgramFile(name).c_str()))
    {
        REQUIRE(handle);
    }

    template <class Function>
    Function* Get(const char* name) const
    {
        Function* const function = testsupport::FindExport<Function>(handle.Get(), name);
        const bool found = function != nullptr;
        REQUIRE_MESSAGE(found, name);
        return function;
    }

private:
    testsupport::UniqueModule handle;
};

// The runtime first, so that the library finds its host; the library last,
// and unloaded first, which closes its event log.
struct LoadedLibrary {
    Module runtime{L"vara.dll"};
    Module filter{L"fbwflib.dll"};
    Module library{L"kxfbwfapi.dll"};
};

constexpr const wchar_t* kShared = L"Common\\ORKA Shared";
constexpr std::int32_t kFileNotFound = -311042;

// kx_fbwf_enable with the write filter's enable answering `result`.
std::int32_t EnableAnswering(std::uint32_t result)
{
    LoadedLibrary loaded;
    loaded.filter.Get<decltype(FbwfSim_ScriptResult)>("FbwfSim_ScriptResult")("FbwfEnableFilter", result);
    return loaded.library.Get<decltype(kx_fbwf_enable)>("kx_fbwf_enable")(nullptr);
}

} // namespace

TEST_CASE("an export's unexpected failure is logged as its setting says")
{
    const std::wstring two = L"2";
    const struct {
        const char* setting;
        DWORD type;
        const void* data;
        DWORD bytes;
        bool logged;
    } cases[] = {
        {"2", REG_DWORD, "\2\0\0\0", 4, true},
        {"0", REG_DWORD, "\0\0\0\0", 4, false},
        {"2 as a string", REG_SZ, two.c_str(), 4, false},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.setting));
        testsupport::ScratchDirectory scratch;
        ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
        ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", c.type, c.data, c.bytes);
        const std::wstring log = scratch.Path() + L"\\ORKA\\Error Logs\\diagnostics_dll_tests.html";

        // The enable export does not expect "file not found"; it reports it
        // and still returns its status, leaving the error handle alone.
        CHECK(EnableAnswering(2) == kFileNotFound);

        REQUIRE((GetFileAttributesW(log.c_str()) != INVALID_FILE_ATTRIBUTES) == c.logged);
        if (!c.logged)
            continue;
        const logview::View view = logview::ReadLog(log);
        REQUIRE(view.count == 1);
        CHECK(view.capacity == 1000);
        CHECK(view.rows[0].highlighted);
        CHECK(view.rows[0].module == "kx\\strata\\fbwf\\exportablesFbwfApi");
        CHECK(view.rows[0].line == "301");
        CHECK(
            view.rows[0].description ==
            "\n        Unexpected kx::orka::exception caught \n        Thrown From File: ???\n"
            "        Thrown From Line:0\n\n        Description: The given file is not valid, or not cached by FBWF.\n");
    }
}

TEST_CASE("failures an export expects are not reported")
{
    testsupport::ScratchDirectory scratch;
    ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);

    CHECK(EnableAnswering(1359) == -311051); // an unknown error, in the export's catch list
    CHECK(GetFileAttributesW((scratch.Path() + L"\\ORKA").c_str()) == INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("each loaded library keeps appending to the same log")
{
    testsupport::ScratchDirectory scratch;
    ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    ScopedRegistryValue size(kShared, L"ReleaseAssertLogFileSize", 2);

    for (int load = 0; load < 3; ++load)
        CHECK(EnableAnswering(2) == kFileNotFound);

    const logview::View view = logview::ReadLog(scratch.Path() + L"\\ORKA\\Error Logs\\diagnostics_dll_tests.html");
    CHECK(view.capacity == 2);
    CHECK(view.count == 2);
    CHECK(view.newest == 1);
}
