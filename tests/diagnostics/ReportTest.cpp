/*
 * Tests the path from ReleaseAssert and ReportUnexpectedException into the program's HTML event
 * log. Values under a shared registry key decide whether a report is logged and how large a new
 * log is. The installer record points application data at a scratch folder, and ScratchAppData
 * bundles that redirection with closing the log, so each scope starts a fresh log. Cases close the
 * log and read it back through logview to check counters and row fields, including runs in a child
 * process under another locale and many threads reporting at once.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Catch.h"
#include "EventLogView.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/ReleaseAssert.h"
#include "kx/orka/osdep/WriteEventLogEntry.h"
#include "support/ChildCase.h"
#include "support/Process.h"
#include "support/ProgramFolder.h"
#include "support/Race.h"
#include "support/TestSupport.h"

using namespace kx::orka::osdep;
using testsupport::ScopedRegistryValue;
namespace ex = kx::orka::exception;

namespace {

// The shared key that holds ShowReleaseAsserts and ReleaseAssertLogFileSize.
constexpr const wchar_t* kShared = L"Common\\ORKA Shared";

// Application data in a scratch folder; the process's log is closed when the
// scope ends, so the next scope opens its own.
class ScratchAppData {
public:
    // scratch is declared before record, so it is already built when this initializer calls
    // scratch.Path(). Swapping the two members would break that.
    ScratchAppData() : record(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str()) {}
    // Closing the log makes the process's next report open a new log in the next scope's folder
    // instead of this one.
    ~ScratchAppData() { CloseEventLog(); }

    // The log of this test program, named after its executable.
    std::wstring LogPath() const { return scratch.Path() + L"\\ORKA\\Error Logs\\diagnostics_tests.html"; }
    bool LogExists() const { return GetFileAttributesW(LogPath().c_str()) != INVALID_FILE_ATTRIBUTES; }
    const std::wstring& Path() const { return scratch.Path(); }

private:
    testsupport::ScratchDirectory scratch;
    ScopedRegistryValue record;
};

struct Setting {
    const char* name;
    DWORD type;
    std::string data;
};

// These are the value's raw bytes as held in memory, so a setting can be written with any type and
// any size.
std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Eight bytes, used for the rows whose DWORD is stored too long.
std::string Qword(unsigned long long value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

TEST_CASE("ShowReleaseAsserts decides whether a report reaches the event log")
{
    const std::wstring two = L"2";
    const Setting settings[] = {
        {"no value", REG_NONE, ""},
        {"0", REG_DWORD, Dword(0)},
        {"1 (a box, which returns at once without a display)", REG_DWORD, Dword(1)},
        {"3", REG_DWORD, Dword(3)},
        {"2 as a string", REG_SZ, std::string(reinterpret_cast<const char*>(two.c_str()), 4)},
        {"2 stored in eight bytes", REG_DWORD, Qword(2)},
        {"2 as binary", REG_BINARY, Dword(2)},
        {"2", REG_DWORD, Dword(2)},
    };
    for (const Setting& setting : settings) {
        CAPTURE(std::string(setting.name));
        ScratchAppData appData;
        std::unique_ptr<ScopedRegistryValue> value;
        // The REG_NONE row writes nothing, leaving the setting absent.
        if (setting.type != REG_NONE)
            value = std::make_unique<ScopedRegistryValue>(kShared, L"ShowReleaseAsserts", setting.type,
                                                          setting.data.data(), DWORD(setting.data.size()));
        ReleaseAssert("something odd", "kx\\somewhere", 77);
        // Only a four-byte REG_DWORD holding 2 logs. Every other row, including 2 stored with
        // another type or size, must leave no log file at all.
        const bool logs = std::string(setting.name) == "2";
        REQUIRE(appData.LogExists() == logs);
        if (logs) {
            CloseEventLog();
            const logview::View view = logview::ReadLog(appData.LogPath());
            // No size setting is written, so the new log takes the default capacity of 1000.
            CHECK(view.capacity == 1000);
            CHECK(view.count == 1);
            CHECK(view.rows[0].module == "kx\\somewhere");
            CHECK(view.rows[0].line == "77");
            CHECK(view.rows[0].priority == "1000");
            CHECK(view.rows[0].description == "something odd");
            CHECK_FALSE(view.rows[0].time.empty());
        }
    }
}

TEST_CASE("ReleaseAssertLogFileSize sizes a new log when it is a four-byte DWORD")
{
    const struct {
        const char* name;
        DWORD type;
        std::string data;
        long capacity;
    } sizes[] = {
        {"5", REG_DWORD, Dword(5), 5},
        {"200000", REG_DWORD, Dword(200000), 99999},
        {"5 in eight bytes", REG_DWORD, Qword(5), 1000},
        {"5 as binary", REG_BINARY, Dword(5), 1000},
    };
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    for (const auto& size : sizes) {
        CAPTURE(std::string(size.name));
        ScratchAppData appData;
        ScopedRegistryValue value(kShared, L"ReleaseAssertLogFileSize", size.type, size.data.data(),
                                  DWORD(size.data.size()));
        ReleaseAssert("sized", "f", 1);
        CloseEventLog();
        // Only the file's leading counter bytes are read. The counter compared is the capacity the
        // log was created with.
        const std::string counters = testsupport::ReadFileBytes(appData.LogPath()).substr(0, 54);
        CHECK(logview::Counter(counters, 36) == size.capacity);
    }
}

TEST_CASE("a log folder that cannot be made is tried again by the next report")
{
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    {
        ScopedRegistryValue relative(L"Common\\Installer", L"KXPUBAPPDATADIR", L"not\\absolute");
        // A relative folder record makes creating the log folder fail, so this report is lost.
        ReleaseAssert("lost", "f", 1);
    }
    ScratchAppData appData;
    ReleaseAssert("kept", "f", 2);
    CloseEventLog();
    const logview::View view = logview::ReadLog(appData.LogPath());
    // Only "kept" appears, so the earlier failure did not stop the second report from opening the
    // log.
    CHECK(view.Entries() == std::vector<std::string>{"kept"});
}

namespace {

constexpr const char* kNamingCase = "child: logs of programs with names of every kind";
constexpr const char* kNamedReportCase = "child: a report of this program under its name";
constexpr const wchar_t* kAppDataVariable = L"KX_TEST_APPDATA";

// The text is widened byte by byte, which suits only ASCII text such as the case names.
std::wstring Widened(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

} // namespace

// Wine spells a file name outside ASCII only where the character set of the
// Unix locale is installed; C.UTF-8 always is, and Wine takes it for English
// (United States) with code page 1252, like the runner's locale.
TEST_CASE("the log is named after the executable, even where the code page cannot spell its name")
{
    CHECK(testsupport::RunChildCaseInLocale("C.UTF-8", kNamingCase));
}

TEST_CASE(kNamingCase* doctest::skip())
{
    // This is the code page the comment above relies on; the case stops if it is different.
    REQUIRE(GetACP() == 1252u);
    const struct {
        const wchar_t* program;
        const wchar_t* log;
    } rows[] = {
        {L"\u041f\u0440\u043e\u0431a.exe", L"\u041f\u0440\u043e\u0431a.html"}, // not in code page 1252
        {L"Caf\u00e9.exe", L"Caf\u00e9.html"},
        {L"host.main.exe", L"host.html"},
    };
    for (const auto& row : rows) {
        CAPTURE(std::wstring(row.program));
        const testsupport::ProgramFolder scratch;
        // This test program is copied into a fresh folder under the row's name and run from there.
        const std::wstring program = scratch.AddThisProgram(row.program);
        {
            const testsupport::ScopedEnvironment appData(kAppDataVariable, scratch.Path().c_str());
            const std::wstring testCase = L"--test-case=" + Widened(kNamedReportCase);
            // --no-skip lets the skipped case run when --test-case picks it. The environment
            // variable tells the child where application data lives.
            CHECK(testsupport::RunProcess(testsupport::CommandLine({program, L"--no-skip", testCase})) == 0);
        }

        // The log is named after the executable up to its first dot: "host.main.exe" gives
        // "host.html". Characters that code page 1252 lacks are kept.
        const std::wstring log = scratch.Path() + L"\\ORKA\\Error Logs\\" + row.log;
        REQUIRE(GetFileAttributesW(log.c_str()) != INVALID_FILE_ATTRIBUTES);
        CHECK(logview::ReadLog(log).Entries() == std::vector<std::string>{"named"});
    }
    testsupport::MarkChildCaseDone();
}

TEST_CASE(kNamedReportCase* doctest::skip())
{
    wchar_t appData[MAX_PATH];
    // This reads the folder set by the parent, and fails when the case is run without it.
    REQUIRE(GetEnvironmentVariableW(kAppDataVariable, appData, MAX_PATH) != 0);
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    ScopedRegistryValue record(L"Common\\Installer", L"KXPUBAPPDATADIR", appData);
    ReleaseAssert("named", "f", 1);
}

TEST_CASE("unexpected exceptions are reported with their location and give their status")
{
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    ScratchAppData appData;

    const ex::OutOfRange stamped = ex::WithLocation(ex::OutOfRange(), "kx\\orka\\somewhere", 123);
    const struct {
        const std::exception& caught;
        std::int32_t status;
        std::string description;
    } cases[] = {
        {stamped, -1967362041,
         "\n        Unexpected kx::orka::exception caught \n        Thrown From File: kx\\orka\\somewhere\n"
         "        Thrown From Line:123\n\n        Description: Out of range\n"},
        {ex::InvalidOperation(), -1967362034,
         "\n        Unexpected kx::orka::exception caught \n        Thrown From File: ???\n"
         "        Thrown From Line:0\n\n        Description: Invalid operation\n"},
        {std::bad_alloc(), 2, "\n        Unexpected std::exception caught \n        Description: std::bad_alloc\n"},
        {std::bad_cast(), -2147467259,
         "\n        Unexpected std::exception caught \n        Description: std::bad_cast\n"},
    };
    for (const auto& c : cases)
        CHECK(ReportUnexpectedException(c.caught, "kx\\strata\\fbwf\\exportablesFbwfApi", 301) == c.status);

    CloseEventLog();
    const logview::View view = logview::ReadLog(appData.LogPath());
    REQUIRE(view.count == long(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        CAPTURE(i);
        CHECK(view.rows[i].module == "kx\\strata\\fbwf\\exportablesFbwfApi");
        CHECK(view.rows[i].line == "301");
        CHECK(view.rows[i].description == logview::Trimmed(cases[i].description));
    }
}

TEST_CASE("a report far longer than its buffers is cut, not overrun")
{
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    ScratchAppData appData;
    const std::string huge(5000, 'w');
    const ex::AccessDenied denied(std::wstring(3000, L'q').c_str());
    // Both the module and the exception's text are far longer than the row can hold.
    CHECK(ReportUnexpectedException(denied, huge.c_str(), 1) == -1967362023);
    ReleaseAssert(huge.c_str(), huge.c_str(), 2);
    {
        ScopedRegistryValue box(kShared, L"ShowReleaseAsserts", 1);
        // With ShowReleaseAsserts set to 1, this report goes to a box instead of the log, so only
        // two rows are written.
        ReleaseAssert(huge.c_str(), huge.c_str(), 3);
    }
    CloseEventLog();
    const logview::View view = logview::ReadLog(appData.LogPath());
    REQUIRE(view.count == 2);
    // Each description is cut to 255 characters.
    CHECK(view.rows[0].description.size() == 255u);
    CHECK(view.rows[1].description == std::string(255, 'w'));
}

TEST_CASE("a message box runs on a thread of its own and hands back its result")
{
    // Without a display the box cannot be shown: MessageBoxA fails at once and
    // leaves its error in the last error of the thread that called it.
    SetLastError(0xBEEF);
    // The direct call's result is the reference that the threaded call must hand back.
    const int direct = MessageBoxA(nullptr, "text", "caption", MB_OK);
    REQUIRE(GetLastError() != 0xBEEF);

    SetLastError(0xBEEF);
    CHECK(MessageBoxOnThread(nullptr, "text", "caption", MB_OK) == direct);
    CHECK(GetLastError() == 0xBEEF); // the failing call ran on another thread
}

namespace {

constexpr int kThreads = 8;
// 8 threads of 200 reports give 1600 rows, more than the default capacity of 1000, so the log
// wraps.
constexpr int kReports = 200;

void ReportMany(int thread)
{
    for (int report = 0; report < kReports; ++report) {
        const std::string text = "t" + std::to_string(thread) + " r" + std::to_string(report);
        // The location encodes the thread and the report: thread 3, report 45 gives 3045. This is
        // checked against the description when the log is read back.
        ReleaseAssert(text.c_str(), "src\\threads", thread * 1000 + report);
    }
}

} // namespace

TEST_CASE("many threads reporting at once leave every row whole")
{
    ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 2);
    ScratchAppData appData;

    testsupport::Race race;
    for (int t = 0; t < kThreads; ++t)
        race.Add([t] { ReportMany(t); });
    race.Run();
    CloseEventLog();

    const logview::View view = logview::ReadLog(appData.LogPath()); // every row whole, one highlight
    CHECK(view.count == 1000);
    // 1600 reports in 1000 slots leave newest at 600. The newest row sits in slot 599 and the
    // oldest, after wrapping, in slot 600.
    CHECK(view.newest == kThreads * kReports - 1000);
    // Each thread's entries appear once each and in the order it wrote them.
    std::map<int, int> lastReport;
    for (long k = view.count - 1; k >= 0; --k) {
        // Rows are walked from oldest to newest: k = 999 gives slot (600 - 1 - 999 + 1000) % 1000
        // = 600, and k = 0 gives slot 599.
        const auto& row = view.rows[static_cast<size_t>((view.newest - 1 - k + view.capacity) % view.capacity)];
        int thread = -1, report = -1;
        REQUIRE(std::sscanf(row.description.c_str(), "t%d r%d", &thread, &report) == 2);
        CHECK(row.line == std::to_string(thread * 1000 + report));
        CHECK(row.module == "src\\threads");
        const auto previous = lastReport.find(thread);
        if (previous != lastReport.end())
            CHECK(report > previous->second);
        lastReport[thread] = report;
    }
}
