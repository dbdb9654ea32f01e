// The Time field of the event log as users around the world see it: their
// own pictures, literal text and all, the fraction of a second after the
// seconds, stored in their ANSI code page. Rows of this process's locale run
// here; the others run in a child under their own Unix locale, from which
// Wine takes the user locale and the code page.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "EventLogView.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "support/ChildCase.h"
#include "support/TestSupport.h"

using kx::orka::osdep::AbsTime;
using kx::orka::osdep::EventLogFile;

namespace {

constexpr const char* kChildCase = "child: Time fields in the locale of this process";

// UTC, which is also the runner's time zone, plus ticks of 100 ns.
AbsTime At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, std::uint64_t ticks)
{
    const SYSTEMTIME system{year, month, 0, day, hour, minute, second, 0};
    FILETIME fileTime;
    SystemTimeToFileTime(&system, &fileTime);
    return AbsTime::FromFileTime(((std::uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime) + ticks);
}

// The Unix locale that Wine started this process in.
std::string ProcessLocale()
{
    char locale[64] = "";
    GetEnvironmentVariableA("LANG", locale, sizeof locale);
    return locale;
}

struct Row {
    const char* locale; // the Unix locale the row runs under
    const char* what;
    const wchar_t* shortDate; // the user's pictures; null keeps the locale's own
    const wchar_t* timeFormat;
    const wchar_t* decimal;
    bool carry;        // 23:59:59.9996 rather than 13:05:09.045, on 2024-02-29
    const char* field; // bytes in the locale's ANSI code page
};

const Row kRows[] = {
    {"en_US.UTF-8", "the locale's own pictures", nullptr, nullptr, nullptr, false, "2/29/2024 1:05:09.045 PM"},
    {"en_US.UTF-8", "a fraction that carries into the next day", nullptr, nullptr, nullptr, true,
     "3/1/2024 12:00:00.000 AM"},
    {"en_US.UTF-8", "a literal outside ASCII", L"yyyy '\u20ac' MM", nullptr, nullptr, false,
     "2024 \x80 02 1:05:09.045 PM"},
    {"en_US.UTF-8", "quoted letters", L"'Day' d 'of' M, yyyy", L"H 'h' mm 'min' ss 's'", nullptr, false,
     "Day 29 of 2, 2024 13 h 05 min 09.045 s"},
    {"en_US.UTF-8", "percent signs in the picture and as the separator", nullptr, L"HH%mm:ss '100%'", L"%", false,
     "2/29/2024 13%05:09%045 100%"},
    {"de_DE.UTF-8", "the locale's own pictures", nullptr, nullptr, nullptr, false, "29.2.2024 13:05:09,045"},
    // The narrow no-break space before the year's abbreviation is not in
    // code page 1251.
    {"bg_BG.UTF-8", "the locale's own pictures", nullptr, nullptr, nullptr, false,
     "29.02.2024?\xe3. 13:05:09,045 \xf7."},
    {"ja_JP.UTF-8", "the locale's own pictures", nullptr, nullptr, nullptr, false, "2024/2/29 13:05:09.045"},
    {"ja_JP.UTF-8", "the long date as the short one", L"yyyy'\u5e74'M'\u6708'd'\u65e5'", nullptr, nullptr, false,
     "2024\x94N2\x8c\x8e"
     "29\x93\xfa 13:05:09.045"},
};

// One of the user's settings, changed for the scope's life as the control
// panel changes it.
class ScopedLocaleInfo {
public:
    ScopedLocaleInfo(LCTYPE item, const wchar_t* value) : item(item)
    {
        wchar_t old[256];
        REQUIRE(GetLocaleInfoW(LOCALE_USER_DEFAULT, item, old, 256) > 0);
        previous = old;
        REQUIRE(SetLocaleInfoW(LOCALE_USER_DEFAULT, item, value));
    }
    ~ScopedLocaleInfo() { SetLocaleInfoW(LOCALE_USER_DEFAULT, item, previous.c_str()); }
    ScopedLocaleInfo(const ScopedLocaleInfo&) = delete;
    ScopedLocaleInfo& operator=(const ScopedLocaleInfo&) = delete;

private:
    LCTYPE item;
    std::wstring previous;
};

std::string TimeFieldOf(const Row& row, const std::wstring& path)
{
    std::optional<ScopedLocaleInfo> settings[3];
    if (row.shortDate)
        settings[0].emplace(LOCALE_SSHORTDATE, row.shortDate);
    if (row.timeFormat)
        settings[1].emplace(LOCALE_STIMEFORMAT, row.timeFormat);
    if (row.decimal)
        settings[2].emplace(LOCALE_SDECIMAL, row.decimal);
    {
        EventLogFile log(path.c_str(), 1, 0);
        REQUIRE(log.Write(row.carry ? At(2024, 2, 29, 23, 59, 59, 9996000) : At(2024, 2, 29, 13, 5, 9, 450000), 1000,
                          "m", 1, "timed"));
    }
    return logview::ReadLog(path).rows.at(0).time;
}

void CheckRowsOf(const std::string& locale)
{
    testsupport::ScratchDirectory scratch;
    int n = 0;
    for (const Row& row : kRows) {
        if (locale != row.locale)
            continue;
        CAPTURE(locale);
        CAPTURE(std::string(row.what));
        CHECK(TimeFieldOf(row, scratch.File((L"row" + std::to_wstring(++n) + L".html").c_str())) == row.field);
    }
}

} // namespace

TEST_CASE("the log's Time field in the user's locale, pictures and code page")
{
    std::set<std::string> locales;
    for (const Row& row : kRows)
        locales.insert(row.locale);
    for (const std::string& locale : locales) {
        if (locale == ProcessLocale())
            CheckRowsOf(locale);
        else
            CHECK(testsupport::RunChildCaseInLocale(locale.c_str(), kChildCase));
    }
}

TEST_CASE("a log that stays open sees each change of the regional settings at its next entry")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"changes.html");
    EventLogFile log(path.c_str(), 5, 0);
    const AbsTime moment = At(2024, 2, 29, 13, 5, 9, 450000);
    const auto entry = [&] { REQUIRE(log.Write(moment, 1000, "m", 1, "timed")); };
    entry();
    {
        // As long as the picture it replaces, so that only its text tells.
        const ScopedLocaleInfo date(LOCALE_SSHORTDATE, L"d/M/yyyy");
        entry();
        const ScopedLocaleInfo decimal(LOCALE_SDECIMAL, L",");
        const ScopedLocaleInfo clock(LOCALE_STIMEFORMAT, L"HH:mm:ss");
        entry();
    }
    entry();
    const logview::View view = logview::ReadLog(path);
    CHECK(view.rows.at(0).time == "2/29/2024 1:05:09.045 PM");
    CHECK(view.rows.at(1).time == "29/2/2024 1:05:09.045 PM");
    CHECK(view.rows.at(2).time == "29/2/2024 13:05:09,045");
    CHECK(view.rows.at(3).time == "2/29/2024 1:05:09.045 PM");
}

TEST_CASE(kChildCase* doctest::skip())
{
    CheckRowsOf(ProcessLocale());
    testsupport::MarkChildCaseDone();
}
