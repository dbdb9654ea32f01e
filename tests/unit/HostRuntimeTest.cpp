/*
 * Checks that HostRuntime refuses any folder that is not a full drive path (empty, relative,
 * drive-relative or rooted without a drive) and loads from the program's own folder, with
 * backslashes or forward slashes.
 */
#include <doctest/doctest.h>

#include <stdexcept>
#include <string>

#include "hostclient/HostRuntime.h"
#include "support/TestSupport.h"

TEST_CASE("a host program loads the runtime module from a full path only")
{
    const std::wstring folder = testsupport::ProgramDirectory();
    // Needs a path like "C:\x", so the drive-relative and driveless forms below can be cut from
    // it.
    REQUIRE(folder.size() > 3);
    REQUIRE(folder[1] == L':');
    const std::wstring refused[] = {
        L"",
        L"bin",
        L".\\bin",
        folder.substr(0, 2) + folder.substr(3), // "C:work\bin": from the drive's current folder
        folder.substr(2),                       // "\work\bin": on the current drive
    };
    for (const std::wstring& relative : refused) {
        CAPTURE(std::string(relative.begin(), relative.end()));
        CHECK_THROWS_AS(hostclient::HostRuntime{relative}, std::invalid_argument);
    }
    const hostclient::HostRuntime runtime(folder);
    CHECK(runtime.Module() != nullptr);
    std::wstring forward = folder;
    // The same full path with forward slashes must still load.
    for (wchar_t& c : forward)
        if (c == L'\\')
            c = L'/';
    CHECK(hostclient::HostRuntime(forward).Module() != nullptr);
}
