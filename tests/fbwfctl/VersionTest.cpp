// The versions an administrator asks for: the tool's, in its output and in
// its file's version resource, and those of the libraries it runs with.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "kxfbwfapi.h"
#include "support/ProgramFolder.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::ToolRun;

namespace {

// "a.b.c.d" from a file's fixed version information; empty without one.
std::string FileVersion(const std::wstring& path)
{
    // A size of 0 from GetFileVersionInfoSizeW means the file has no version resource, so the
    // function returns empty.
    DWORD ignored = 0;
    std::vector<char> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
        return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size))
        return {};
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

} // namespace

TEST_CASE("--version shows the tool's version and the libraries' it runs with, all from the header's")
{
    const std::string version = KXFBWFAPI_VERSION_STRING;
    const std::wstring bin = testsupport::ProgramDirectory();
    // Both files' resources must be the header's version string with a fourth part, ".0",
    // appended.
    CHECK(FileVersion(bin + L"\\fbwfctl.exe") == version + ".0");
    CHECK(FileVersion(bin + L"\\kxfbwfapi.dll") == version + ".0");

    // Three spellings of the command must each give the same answer.
    for (const wchar_t* word : {L"--version", L"version", L"/VERSION"}) {
        const ToolRun run = RunFbwfctl({word});
        CHECK(run.exitCode == 0);
        // rfind from position 0 checks that the output starts with the tool's own line.
        CHECK(run.out.rfind("fbwfctl " + version + "\n", 0) == 0);
        CHECK(Contains(run.out, "kxfbwfapi.dll " + version + ".0\n"));
        // Which fbwflib.dll line is expected depends on whether KX_FILTER selects UWF.
        CHECK(Contains(run.out, fbwfctltest::UnderUwf() ? "fbwflib.dll: not present; UWF is managed through WMI"
                                                        : "fbwflib.dll: the stand-in write-filter simulator"));
    }

    const JsonValue document = RunFbwfctl({L"--version", L"--json"}).Json();
    CHECK(document["fbwfctl"]["version"].get<std::string>() == version);
    CHECK(document["kxfbwfapi"]["version"].get<std::string>() == version + ".0");
    CHECK(Contains(document["kxfbwfapi"]["path"].get<std::string>(), "kxfbwfapi.dll"));
    // Under UWF there is no fbwflib entry, so it is JSON null; otherwise it must report itself as
    // the simulator.
    if (fbwfctltest::UnderUwf())
        CHECK(document["fbwflib"].is_null());
    else
        CHECK(document["fbwflib"]["simulator"].get<bool>());

    // A module that is not there is named as missing; the tool still answers.
    const testsupport::ProgramFolder folder{L"fbwfctl.exe"};
    // This folder has fbwfctl.exe but, as the check below expects, no kxfbwfapi.dll. The tool
    // still exits with 0 and names the folder it searched.
    const ToolRun alone = RunFbwfctl({L"--version"}, folder.Path());
    CHECK(alone.exitCode == 0);
    CHECK(Contains(alone.out, "kxfbwfapi.dll: not found in " + fbwfctltest::Utf8(folder.Path())));
    const JsonValue missing = RunFbwfctl({L"--version", L"--json"}, folder.Path()).Json();
    // In JSON a missing library is null rather than an error.
    CHECK(missing["kxfbwfapi"].is_null());
    CHECK(missing["fbwflib"].is_null());
}
