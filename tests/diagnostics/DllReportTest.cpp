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

namespace {

constexpr const char* kSmallVolumeCase = "child: a report on a nearly full volume";

std::uint64_t FreeBytes(const std::wstring& folder)
{
    ULARGE_INTEGER available;
    REQUIRE(GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr));
    return available.QuadPart;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Run by SmallVolume.sh on a tmpfs of 4 MB that KX_SMALL_VOLUME names: the
// shared application-data folder and the write filter's state file lie on it.
TEST_CASE(kSmallVolumeCase* doctest::skip())
{
    const std::wstring volume = testsupport::EnvironmentVariable(L"KX_SMALL_VOLUME");
    REQUIRE(!volume.empty());
    ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", volume.c_str());
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    const std::wstring log = volume + L"\\ORKA\\Error Logs\\diagnostics_dll_tests.html";
    const std::wstring filler = volume + L"\\filler";

    LoadedLibrary loaded;
    loaded.filter.Get<decltype(FbwfSim_SetStatePath)>("FbwfSim_SetStatePath")((volume + L"\\state.txt").c_str());
    const auto scriptResult = loaded.filter.Get<decltype(FbwfSim_ScriptResult)>("FbwfSim_ScriptResult");
    const auto clearScripts = loaded.filter.Get<decltype(FbwfSim_ClearScripts)>("FbwfSim_ClearScripts");
    const auto enable = loaded.library.Get<decltype(kx_fbwf_enable)>("kx_fbwf_enable");
    REQUIRE(enable(nullptr) == 0); // the machine's state file now lies on the volume

    // 300 KB left: less than a log of 1000 rows (685 KB) needs.
    const std::uint64_t free = FreeBytes(volume);
    REQUIRE(free > 300 * 1024);
    testsupport::WriteFileBytes(filler, std::string(static_cast<size_t>(free - 300 * 1024), 'f'));
    const std::uint64_t before = FreeBytes(volume);

    scriptResult("FbwfEnableFilter", 2);
    CHECK(enable(nullptr) == kFileNotFound); // as without a log
    CHECK_FALSE(Exists(log));
    CHECK(FreeBytes(volume) == before);

    // Other writes on the volume still work: the write filter's state file,
    // and a file of another program.
    clearScripts();
    CHECK(enable(nullptr) == 0);
    testsupport::WriteFileBytes(volume + L"\\other", std::string(200 * 1024, 'o'));
    CHECK(testsupport::ReadFileBytes(volume + L"\\other").size() == 200u * 1024);

    // Once there is room again, the next report makes the log.
    REQUIRE(DeleteFileW(filler.c_str()));
    scriptResult("FbwfEnableFilter", 2);
    CHECK(enable(nullptr) == kFileNotFound);
    REQUIRE(Exists(log));
    CHECK(logview::ReadLog(log).count == 1);
}
