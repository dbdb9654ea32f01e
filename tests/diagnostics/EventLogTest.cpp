/*
 * Tests the event log through EventLogFile, one object per file. Each case writes entries, then
 * reads the raw file back with ReadLog, which stops the case on any malformed layout, and compares
 * fields, counters and ring order. Cases cover wrapping, cutting and HTML escaping of fields,
 * double-byte text run in a child process, capacity limits, and resizing on reopen. They also
 * cover the repair of damaged and randomly damaged files, and the refusal of paths that are not a
 * single-named plain file. Each case works in its own ScratchDirectory.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EventLogView.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "support/ChildCase.h"
#include "support/TestSupport.h"

using kx::orka::osdep::AbsTime;
using kx::orka::osdep::EventLogFile;
using logview::ReadLog;
using logview::View;

namespace {

// 2024-02-29 13:05:09.045 UTC; the test runner's zone is UTC and its locale
// English (United States).
AbsTime Moment()
{
    // SystemTimeToFileTime ignores the day-of-week member, so its 0 does not matter. The members
    // are year, month, day of week, day, hour, minute, second and milliseconds.
    const SYSTEMTIME system{2024, 2, 0, 29, 13, 5, 9, 45};
    FILETIME fileTime;
    SystemTimeToFileTime(&system, &fileTime);
    // FILETIME splits its 64-bit count into two 32-bit halves, so the high half is shifted up and
    // the low half ORed in before AbsTime takes the value.
    return AbsTime::FromFileTime((std::uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
}
// The time field that Moment() must produce under the runner's zone and locale: month/day/year, a
// 12-hour clock, and milliseconds.
const char* const kMomentText = "2/29/2024 1:05:09.045 PM";

std::string Entry(int n)
{
    // Descriptions carry the number of the write, so ring order can be read off them; for example,
    // Entry(4) is "e4".
    return "e" + std::to_string(n);
}

// Writes entries first..last, described e<first> to e<last>.
void WriteEntries(EventLogFile& log, int first, int last)
{
    // Entry n is written with priority 1000 and line number n, and a failed write stops the case
    // at once.
    for (int n = first; n <= last; ++n)
        REQUIRE(log.Write(Moment(), 1000, "src\\module", n, Entry(n).c_str()));
}

void MakeLog(const std::wstring& path, std::uint32_t capacity, int entries)
{
    // The log object is destroyed on return, so the file is closed before a caller reopens or
    // reads it.
    EventLogFile log(path.c_str(), capacity, 0);
    REQUIRE(log.IsOpen());
    WriteEntries(log, 1, entries);
}

std::vector<std::string> Descriptions(const View& view)
{
    // Unlike View::Entries, this lists every row in file order, whatever the counters say, with
    // blank rows as empty strings.
    std::vector<std::string> descriptions;
    for (const auto& row : view.rows)
        descriptions.push_back(row.description);
    return descriptions;
}

using Texts = std::vector<std::string>;

} // namespace

// With capacity 3 the fourth write wraps round to row 1: count stops at 3 while newest cycles 1,
// 2, 3, 1.
TEST_CASE("entries go round the ring, the newest highlighted and counted")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"ring.html");
    EventLogFile log(path.c_str(), 3, 0);
    REQUIRE(log.IsOpen());

    const View fresh = ReadLog(path);
    CHECK(fresh.count == 0);
    // A fresh, empty log reports newest as the last row, 3, and the first write then fills row 1.
    CHECK(fresh.newest == 3);
    CHECK(fresh.capacity == 3);
    CHECK(Descriptions(fresh) == Texts{"", "", ""});

    const struct {
        long count, newest;
        Texts rows;
    } steps[] = {
        {1, 1, {"e1", "", ""}},     {2, 2, {"e1", "e2", ""}},   {3, 3, {"e1", "e2", "e3"}}, {3, 1, {"e4", "e2", "e3"}},
        {3, 2, {"e4", "e5", "e3"}}, {3, 3, {"e4", "e5", "e6"}}, {3, 1, {"e7", "e5", "e6"}},
    };
    int n = 0;
    for (const auto& step : steps) {
        ++n;
        CAPTURE(n);
        // The line number and the description both carry n, so step n writes e<n>.
        REQUIRE(log.Write(Moment(), 1000, "src\\module", n, Entry(n).c_str()));
        const View view = ReadLog(path); // also checks that only the newest row is highlighted
        CHECK(view.count == step.count);
        CHECK(view.newest == step.newest);
        CHECK(view.capacity == 3);
        CHECK(Descriptions(view) == step.rows);
        // newest counts from 1 while rows[0] is row 1, hence the minus one.
        CHECK(view.rows[static_cast<size_t>(step.newest - 1)].highlighted);
    }
}

TEST_CASE("an entry fills its row's fixed-width fields")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"fields.html");
    // The third argument, 10, is the minimum priority.
    EventLogFile log(path.c_str(), 2, 10);
    REQUIRE(log.Write(Moment(), 1000, "kx\\strata\\fbwf\\exportablesFbwfApi", 301, "line one\nline two"));
    // A missing time leaves the time field blank. The priority 4000000000 keeps only its first six
    // digits, 400000, in the six-wide priority field. The line -42 fits its field with the sign.
    REQUIRE(log.Write(AbsTime::Missing(), 4000000000u, "m", -42, "second"));
    // Below the minimum priority nothing is written, and that is no failure.
    REQUIRE(log.Write(Moment(), 9, "m", 1, "too low"));

    const std::string bytes = testsupport::ReadFileBytes(path);
    // Row 1 holds the first write, and the newline in its description is stored as it is, not
    // escaped.
    CHECK(bytes.substr(logview::RowOffset(1), logview::kRow) == logview::MakeRow(false, kMomentText, "1000",
                                                                                 "kx\\strata\\fbwf\\exportablesFbwfApi",
                                                                                 "301", "line one\nline two"));
    // Row 2 holds the newest entry, so only it carries the highlighted opening.
    CHECK(bytes.substr(logview::RowOffset(2), logview::kRow) ==
          logview::MakeRow(true, "", "400000", "m", "-42", "second"));
    // A count of 2 confirms that the priority 9 write took no row.
    CHECK(ReadLog(path).count == 2);
}

// Module and description are each 255 bytes wide, and an escape is either stored whole or dropped
// together with the rest of the text.
TEST_CASE("texts are HTML-escaped and cut to their field at a whole character or escape")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"texts.html");
    EventLogFile log(path.c_str(), 8, 0);
    const std::string x300(300, 'x');
    // Worked cuts: 250 x plus & escaped to &amp; makes exactly 255 bytes and fits. With 251 x the
    // escape would need 256 bytes, so it and the y after it are dropped. With 252 x, &quot; would
    // reach 258, so the quote goes.
    const struct {
        std::string module, description;
        std::string storedModule, storedDescription;
    } rows[] = {
        {x300, x300, std::string(255, 'x'), std::string(255, 'x')},
        {"a<b>", "1 < 2 & \"3\" > 0", "a&lt;b&gt;", "1 &lt; 2 &amp; &quot;3&quot; &gt; 0"},
        {"m", std::string(250, 'x') + "&", "m", std::string(250, 'x') + "&amp;"},
        {"m", std::string(251, 'x') + "&y", "m", std::string(251, 'x')},
        {std::string(252, 'x') + "\"", "<tr><td>", std::string(252, 'x'), "&lt;tr&gt;&lt;td&gt;"},
        {"", "", "", ""},
    };
    // Rows 1 to 6 of the 8 are written in order, so rows[i] of the view belongs to case i.
    for (const auto& row : rows)
        REQUIRE(log.Write(Moment(), 1000, row.module.c_str(), 1, row.description.c_str()));

    const View view = ReadLog(path);
    for (size_t i = 0; i < std::size(rows); ++i) {
        CAPTURE(i);
        CHECK(view.rows[i].module == rows[i].storedModule);
        CHECK(view.rows[i].description == rows[i].storedDescription);
    }
}

namespace {
// One name serves both as the child case's title and as the name the parent hands to
// RunChildCaseInLocale.
constexpr const char* kDoubleByteCase = "child: double-byte texts in code page 932";
} // namespace

TEST_CASE("a double-byte character of the code page moves whole and unescaped")
{
    // The check runs in a separate process under a Japanese locale. The child case itself is
    // skipped in ordinary runs by doctest::skip.
    CHECK(testsupport::RunChildCaseInLocale("ja_JP.UTF-8", kDoubleByteCase));
}

TEST_CASE(kDoubleByteCase* doctest::skip())
{
    REQUIRE(GetACP() == 932);
    const std::string hiragana = "\x82\xa0"; // one character, two bytes
    // 253 x plus the two-byte character is exactly 255 bytes and is kept. With 254 x it would need
    // 256, so the whole character is dropped. After a lead byte, < is taken as the second byte and
    // is not escaped, while the later > is escaped.
    const struct {
        std::string description, stored;
    } rows[] = {
        {std::string(253, 'x') + hiragana, std::string(253, 'x') + hiragana},
        {std::string(254, 'x') + hiragana, std::string(254, 'x')}, // never half a character
        {"\x82<b>", "\x82<b&gt;"},                                 // a lead byte takes the next byte with it
        {"ab\x82", "ab\x82"},                                      // a lead byte at the end stands alone
    };
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"dbcs.html");
    {
        // The inner scope closes the log before the file is read back.
        EventLogFile log(path.c_str(), 4, 0);
        for (const auto& row : rows)
            REQUIRE(log.Write(Moment(), 1000, row.description.c_str(), 1, row.description.c_str()));
    }
    const View view = ReadLog(path);
    for (size_t i = 0; i < std::size(rows); ++i) {
        CAPTURE(i);
        CHECK(view.rows[i].module == rows[i].stored);
        CHECK(view.rows[i].description == rows[i].stored);
    }
    // Reached only when no REQUIRE above has stopped the case.
    testsupport::MarkChildCaseDone();
}

TEST_CASE("capacities: none, and at most 99999 rows")
{
    testsupport::ScratchDirectory scratch;
    {
        const std::wstring path = scratch.File(L"none.html");
        // Capacity 0 makes a file of counters, header and footer only, 643 bytes in all, and a
        // write to it reports success but stores nothing.
        EventLogFile log(path.c_str(), 0, 0);
        REQUIRE(log.IsOpen());
        CHECK(log.Write(Moment(), 1000, "m", 1, "skipped"));
        const View view = ReadLog(path);
        CHECK(view.bytes.size() == 643u);
        CHECK(view.count == 0);
        CHECK(view.newest == 0);
        CHECK(view.capacity == 0);
    }
    {
        const std::wstring path = scratch.File(L"huge.html");
        EventLogFile log(path.c_str(), 200000, 0);
        REQUIRE(log.IsOpen());
        // 200000 rows were asked for, but the capacity is held to 99999.
        CHECK(log.Capacity() == 99999u);
        REQUIRE(log.Write(Moment(), 1000, "m", 1, "first"));
        const std::string bytes = testsupport::ReadFileBytes(path);
        // Every row, used or blank, takes 685 bytes, so the file has its full size from the start.
        CHECK(bytes.size() == 643u + 685u * 99999u);
        // The three counters after one write are count 1, newest 1 and capacity 99999, each padded
        // to ten characters.
        CHECK(bytes.compare(0, 54, "<!--1         -->\n<!--1         -->\n<!--99999     -->\n") == 0);
        // Row 99999 is still blank, so it starts with the plain opening.
        CHECK(bytes.compare(logview::RowOffset(99999), 42, logview::kPlainOpening) == 0);
        CHECK(bytes.compare(bytes.size() - 25, 25, logview::kFooter) == 0);
    }
}

TEST_CASE("reopening with another capacity keeps the newest entries, oldest first")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"resize.html");
    // Worked case: 7 entries in a ring of 5 keep e3 to e7. Reopening with 3 keeps the newest
    // three, e5 to e7, rewritten oldest first from row 1, so newest equals count. Growing from 3
    // to 6 puts e2 to e4 in rows 1 to 3 and leaves the rest blank.
    const struct {
        std::uint32_t before;
        int entries;
        std::uint32_t after;
        long count;
        long newest;
        Texts rows;
    } cases[] = {
        {5, 7, 3, 3, 3, {"e5", "e6", "e7"}},
        {5, 2, 3, 2, 2, {"e1", "e2", ""}},
        {3, 4, 6, 3, 3, {"e2", "e3", "e4", "", "", ""}},
        {3, 3, 4, 3, 3, {"e1", "e2", "e3", ""}},
        {4, 9, 1, 1, 1, {"e9"}},
        {3, 0, 5, 0, 0, {"", "", "", "", ""}},
        {3, 5, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        CAPTURE(c.before);
        CAPTURE(c.entries);
        CAPTURE(c.after);
        // Each case starts without a file; the result is not checked because on the first pass
        // there is nothing to delete.
        DeleteFileW(path.c_str());
        MakeLog(path, c.before, c.entries);

        EventLogFile log(path.c_str(), c.after, 0);
        REQUIRE(log.IsOpen());
        const View view = ReadLog(path);
        CHECK(view.capacity == long(c.after));
        CHECK(view.count == c.count);
        CHECK(view.newest == c.newest);
        CHECK(Descriptions(view) == c.rows);
        // A log with no entries has no highlighted row.
        if (c.count > 0)
            CHECK(view.rows[size_t(c.count - 1)].highlighted);

        // The ring goes on after the kept entries.
        REQUIRE(log.Write(Moment(), 1000, "m", 100, "next"));
        const View next = ReadLog(path);
        // With capacity 0 nothing is stored, so Entries is empty and back() cannot be taken.
        if (c.after > 0)
            CHECK(next.Entries().back() == "next");
    }
}

TEST_CASE("reopening with the same capacity adopts the file as it is")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"same.html");
    // 6 entries in a ring of 4 leave e5 and e6 in rows 1 and 2 and e3 and e4 in rows 3 and 4, so
    // the newest row is 2 and the count is 4.
    MakeLog(path, 4, 6);
    const std::string before = testsupport::ReadFileBytes(path);
    {
        EventLogFile log(path.c_str(), 4, 0);
        CHECK(log.EntryCount() == 4u);
        CHECK(log.NewestRow() == 2u);
    }
    // Opening and closing with the same capacity leaves every byte as it was.
    CHECK(testsupport::ReadFileBytes(path) == before);
}

namespace {

// A log of capacity 3 after four entries: rows e4 (newest), e2, e3.
std::string HealthyLog(const testsupport::ScratchDirectory& scratch)
{
    const std::wstring path = scratch.File(L"healthy.html");
    // The file stays in the scratch folder as healthy.html, and callers work on the returned
    // bytes.
    MakeLog(path, 3, 4);
    return testsupport::ReadFileBytes(path);
}

std::string Overwritten(std::string bytes, size_t at, const std::string& with)
{
    // Replaces with.size() bytes in place, so the length stays the same while the replaced span
    // lies inside bytes.
    bytes.replace(at, with.size(), with);
    return bytes;
}

std::string Counters(const char* count, const char* newest, const char* capacity)
{
    // Each counter takes 18 bytes: <!--, the value padded to 10, then -->\n. Every value passed
    // here is at most 10 characters long, as Padded needs.
    auto counter = [](const char* value) { return "<!--" + logview::Padded(value, 10) + "-->\n"; };
    return counter(count) + counter(newest) + counter(capacity);
}

} // namespace

TEST_CASE("damaged files are repaired from their sound rows")
{
    testsupport::ScratchDirectory scratch;
    const std::string healthy = HealthyLog(scratch);
    // RowOffset gives 618, 1303 and 1988 for rows 1 to 3.
    const size_t row1 = logview::RowOffset(1), row2 = logview::RowOffset(2), row3 = logview::RowOffset(3);
    // After repair the surviving entries are expected oldest first from row 1, unlike the healthy
    // layout of e4, e2, e3.
    const Texts ring = {"e2", "e3", "e4"};

    // A torn row 2 loses e2, and a cut inside row 3 loses e3, leaving the other two in ring order.
    // A file with no sound row comes back as an empty ring of the asked capacity.
    const struct {
        const char* damage;
        std::string bytes;
        Texts rows;
    } cases[] = {
        {"counters of garbage", Overwritten(healthy, 0, std::string(54, '#')), ring},
        {"a huge count", Overwritten(healthy, 0, Counters("4294967295", "1", "3")), ring},
        {"a count beyond 32 bits", Overwritten(healthy, 0, Counters("9999999999", "1", "3")), ring},
        {"a negative count", Overwritten(healthy, 0, Counters("-1", "1", "3")), ring},
        {"the newest row beyond the capacity", Overwritten(healthy, 0, Counters("3", "7", "3")), ring},
        {"a capacity that contradicts the length", Overwritten(healthy, 0, Counters("3", "1", "1000")), ring},
        {"counters that contradict each other", Overwritten(healthy, 0, Counters("2", "1", "3")), ring},
        {"a damaged header", Overwritten(healthy, 100, "garbage"), ring},
        {"a damaged footer", healthy.substr(0, healthy.size() - 5), ring},
        {"junk after the footer", healthy + std::string(3000, 'z'), ring},
        {"a torn row", Overwritten(healthy, row2 + 100, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"), {"e3", "e4", ""}},
        {"a second highlighted row", Overwritten(healthy, row3, logview::kNewestOpening), ring},
        {"no highlighted row", Overwritten(healthy, row1, logview::kPlainOpening), ring},
        {"a file cut inside row 3", healthy.substr(0, row3 + 300), {"e2", "e4", ""}},
        {"a file too short for its counters", healthy.substr(0, 30), {"", "", ""}},
        {"an empty file", "", {"", "", ""}},
        {"a file of garbage", std::string(5000, '\x7F'), {"", "", ""}},
        {"a file of NULs", std::string(643 + 685 * 3, '\0'), {"", "", ""}},
    };
    const std::wstring path = scratch.File(L"damaged.html");
    for (const auto& c : cases) {
        CAPTURE(std::string(c.damage));
        testsupport::WriteFileBytes(path, c.bytes);
        {
            // Every case reopens with the file's original capacity, 3.
            EventLogFile log(path.c_str(), 3, 0);
            REQUIRE(log.IsOpen());
            const View view = ReadLog(path);
            CHECK(view.capacity == 3);
            CHECK(Descriptions(view) == c.rows);
            REQUIRE(log.Write(Moment(), 1000, "m", 5, "after"));
        }
        // Read after the log is closed: the write made after the repair must be the newest entry.
        CHECK(ReadLog(path).Entries().back() == "after");
    }
}

TEST_CASE("a seeded batch of random damage never breaks the log")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"random.html");
    // The fixed seed makes the 300 rounds the same on every run, so a failing round can be found
    // again from its CAPTURE.
    std::mt19937 random(20240229u);
    // Returns a value in 0..n-1, and 0 when n is 0, so no remainder by zero is taken.
    auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };

    for (int round = 0; round < 300; ++round) {
        CAPTURE(round);
        DeleteFileW(path.c_str());
        // Capacity 1 to 6 and 0 to 11 entries, so some logs are empty and some have wrapped.
        const std::uint32_t capacity = 1 + static_cast<std::uint32_t>(below(6));
        const int entries = static_cast<int>(below(12));
        MakeLog(path, capacity, entries);
        std::string bytes = testsupport::ReadFileBytes(path);

        // Only kind 0 can change a byte that stays inside a field. Cuts, appended junk, counter
        // digits and stray highlights alter no surviving field byte.
        bool textsKept = true; // no damage reached inside a field
        for (size_t damages = 1 + below(3); damages-- > 0;) {
            switch (below(5)) {
            case 0: // random bytes anywhere
                textsKept = false;
                for (size_t n = 1 + below(20); n-- > 0;)
                    if (!bytes.empty())
                        bytes[below(bytes.size())] = static_cast<char>(random());
                break;
            case 1: // a cut at any length
                bytes.resize(below(bytes.size() + 1));
                break;
            case 2: // junk appended
                bytes.append(below(2000), static_cast<char>(random()));
                break;
            case 3: { // digits into a counter field
                const std::string digits = std::to_string(random() % 100000);
                if (bytes.size() >= 54)
                    bytes.replace(4 + 18 * below(3), digits.size(), digits);
                break;
            }
            default: // a stray highlight
                // Applied only while every row opening up to row `capacity` still lies inside the
                // file.
                if (bytes.size() > logview::RowOffset(capacity) + 42)
                    bytes.replace(logview::RowOffset(1 + below(capacity)), 42, logview::kNewestOpening);
                break;
            }
        }
        testsupport::WriteFileBytes(path, bytes);

        // The reopening capacity ranges from 0 to 6, so the ring may grow, shrink or stay the
        // same.
        const std::uint32_t reopened = static_cast<std::uint32_t>(below(7));
        {
            EventLogFile log(path.c_str(), reopened, 0);
            REQUIRE(log.IsOpen());
            const View view = ReadLog(path);
            REQUIRE(view.capacity == long(reopened));
            // Unless a field itself was hit, what survived are entries that
            // were written, each once.
            std::vector<std::string> kept;
            for (size_t i = 0; i < view.rows.size(); ++i)
                if (!view.IsBlank(i))
                    kept.push_back(view.rows[i].description);
            if (textsKept) {
                for (const std::string& d : kept) {
                    CAPTURE(d);
                    CHECK(d.size() >= 2);
                    CHECK(d[0] == 'e');
                    // The number after e must be one that was written, 1 to entries; when no
                    // entries were written, any kept row fails.
                    CHECK(std::atoi(d.c_str() + 1) >= 1);
                    CHECK(std::atoi(d.c_str() + 1) <= entries);
                    // Each surviving entry appears exactly once.
                    CHECK(std::count(kept.begin(), kept.end(), d) == 1);
                }
            }
            REQUIRE(log.Write(Moment(), 1000, "m", 5, "after"));
        }
        const View after = ReadLog(path);
        // With capacity 0 no entry is stored, so there is nothing to check.
        if (reopened > 0)
            CHECK(after.Entries().back() == "after");
    }
}

// The hard links give log.html, to-log.html, other.txt and to-other.html two names each, so even
// the original log path is refused.
TEST_CASE("a log path that names anything but a file of the log's own is refused, and nothing is written")
{
    testsupport::ScratchDirectory scratch;
    // A sound log of the same capacity would be adopted and written into.
    const std::wstring log = scratch.File(L"log.html");
    const std::wstring other = scratch.File(L"other.txt");
    const std::string logBytes = HealthyLog(scratch);
    const std::string otherBytes = "somebody's data\n";
    testsupport::WriteFileBytes(log, logBytes);
    testsupport::WriteFileBytes(other, otherBytes);
    REQUIRE(CreateHardLinkW(scratch.File(L"to-log.html").c_str(), log.c_str(), nullptr));
    REQUIRE(CreateHardLinkW(scratch.File(L"to-other.html").c_str(), other.c_str(), nullptr));
    REQUIRE(CreateDirectoryW(scratch.File(L"folder.html").c_str(), nullptr));

    const struct {
        const char* kind;
        std::wstring path;
    } cases[] = {
        {"a second name of a log", scratch.File(L"to-log.html")},
        {"a second name of another file", scratch.File(L"to-other.html")},
        {"a file that has a second name", log},
        {"a device", scratch.File(L"NUL.html")},
        {"a folder", scratch.File(L"folder.html")},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.kind));
        EventLogFile refused(c.path.c_str(), 3, 0);
        CHECK_FALSE(refused.IsOpen());
        // A log that did not open reports every write as failed.
        CHECK_FALSE(refused.Write(Moment(), 1000, "m", 1, "lost"));
    }
    // Neither file has changed through any of the refused paths.
    CHECK(testsupport::ReadFileBytes(log) == logBytes);
    CHECK(testsupport::ReadFileBytes(other) == otherBytes);
}
