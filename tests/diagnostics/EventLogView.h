/*
 * ReadLog loads the file, reads the three counters, and walks every row at RowOffset, comparing
 * each fixed text byte for byte. It stops the calling test through REQUIRE at the first mismatch.
 * The trimmed field texts land in View, whose Entries walks them in ring order taken from the
 * counters. MakeRow, Padded, RowOffset and the opening constants let tests build or damage the
 * exact bytes of the same layout.
 */
#pragma once
// Reads an event-log file back and checks that it is well formed: the exact
// length for its capacity, counters that agree, header and footer in place,
// every row with its fixed texts, and only the newest row highlighted.
#include <doctest/doctest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace logview {

// 685 bytes per row: a 42-byte opening, then 48 time, 22 separator, 6 priority, 9 separator, 255
// module, 22 separator, 6 line, 9 separator, 255 description and an 11-byte closing.
inline constexpr size_t kRow = 685;
inline const std::string kPlainOpening = "<tr bgcolor=\"#FFFFFF\"><td>" + std::string(16, ' ');
// Both openings are 42 bytes long, so moving the highlight changes no offset.
inline const std::string kNewestOpening = "<tr bgcolor=\"#FFD700\"><td><a name=\"X\"></a>";
inline const std::string kFooter = "</table>\n</body>\n</html>\n";
inline const std::string kHeader =
    "<html>\n"
    "<head><meta name=\"GENERATOR\" content=\"KX Internal Event Log for Archeon\"><title>Internal Event Log "
    "</title></head>\n<body>\n"
    "<a href=\"#X\"><font color=\"#912B65\"><center><b>Click here to view the most recent Internal "
    "Event.</b></center></font></a>\n<table border>\n"
    "<tr bgcolor=\"#006696\" align=center><td><font color=\"#FFFFFF\"><b>Time</b></font></td><td><font "
    "color=\"#FFFFFF\"><b>Priority</b></font></td><td><font color=\"#FFFFFF\"><b>Module</b></font></td><td><font "
    "color=\"#FFFFFF\"><b>Line</b></font></td><td><font color=\"#FFFFFF\"><b>Description</b></font></td></tr>\n";

inline size_t RowOffset(size_t row)
{
    // Rows follow 54 bytes of counters and the header, so RowOffset(1) is 618 and RowOffset(2) is
    // 1303. The 643-byte base length is 618 plus the 25-byte footer.
    return 685 * row - 67;
}

// A field's text without its padding.
inline std::string Trimmed(const std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

inline std::string Padded(const std::string& text, size_t width)
{
    // width must be at least text.size().
    return text + std::string(width - text.size(), ' ');
}

// The exact bytes of a row.
inline std::string MakeRow(bool newest, const std::string& time, const std::string& priority, const std::string& module,
                           const std::string& line, const std::string& description)
{
    return (newest ? kNewestOpening : kPlainOpening) + Padded(time, 48) + "</td><td align=center>" +
           Padded(priority, 6) + "</td><td>" + Padded(module, 255) + "</td><td align=center>" + Padded(line, 6) +
           "</td><td>" + Padded(description, 255) + "</td></tr>\n";
}

struct Row {
    bool highlighted;
    std::string time, priority, module, line, description;
};

struct View {
    std::string bytes;
    long count = -1, newest = -1, capacity = -1;
    std::vector<Row> rows; // rows[0] is row 1

    bool IsBlank(size_t i) const
    {
        const Row& row = rows[i];
        // A blank row has every field empty after trimming.
        return row.time.empty() && row.priority.empty() && row.module.empty() && row.line.empty() &&
               row.description.empty();
    }
    // Descriptions of the entries, oldest first, as the counters order them.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        // Worked example: capacity 3, newest 1 and count 3 give rows[1], rows[2], rows[0]. With
        // count 0 the loop never runs, so capacity 0 never reaches the remainder.
        for (long k = count - 1; k >= 0; --k)
            entries.push_back(rows[static_cast<size_t>((newest - 1 - k + capacity) % capacity)].description);
        return entries;
    }
};

inline long Counter(const std::string& bytes, size_t at)
{
    // strtol stops at the first space of the padding, so a field holding 3 and nine spaces reads
    // 3, and text that is not a number reads 0.
    return std::strtol(bytes.substr(at + 4, 10).c_str(), nullptr, 10);
}

// Reads the file and checks its form; failures are reported through doctest.
inline View ReadLog(const std::wstring& path)
{
    View view;
    view.bytes = testsupport::ReadFileBytes(path);
    const std::string& b = view.bytes;
    REQUIRE(b.size() >= 643);
    // There are three 18-byte counter fields, each made of <!--, ten characters and -->\n.
    for (size_t at : {0u, 18u, 36u}) {
        REQUIRE(b.compare(at, 4, "<!--") == 0);
        REQUIRE(b.compare(at + 14, 4, "-->\n") == 0);
    }
    view.count = Counter(b, 0);
    view.newest = Counter(b, 18);
    view.capacity = Counter(b, 36);
    // The length must match the capacity exactly: 643 bytes plus 685 per row.
    REQUIRE(b.size() == 643 + kRow * static_cast<size_t>(view.capacity));
    REQUIRE(b.compare(54, kHeader.size(), kHeader) == 0);
    REQUIRE(b.compare(b.size() - 25, 25, kFooter) == 0);
    REQUIRE(view.count <= view.capacity);
    REQUIRE(view.newest <= view.capacity);
    for (long i = 1; i <= view.capacity; ++i) {
        const std::string row = b.substr(RowOffset(static_cast<size_t>(i)), kRow);
        const bool highlighted = row.compare(0, 42, kNewestOpening) == 0;
        INFO("row " << i);
        REQUIRE((highlighted || row.compare(0, 42, kPlainOpening) == 0));
        REQUIRE(row.compare(90, 22, "</td><td align=center>") == 0);
        REQUIRE(row.compare(118, 9, "</td><td>") == 0);
        REQUIRE(row.compare(382, 22, "</td><td align=center>") == 0);
        REQUIRE(row.compare(410, 9, "</td><td>") == 0);
        REQUIRE(row.compare(674, 11, "</td></tr>\n") == 0);
        // Only the newest entry is highlighted.
        REQUIRE(highlighted == (view.count > 0 && i == view.newest));
        // The field offsets within the row follow the layout whose widths kRow sums.
        view.rows.push_back({highlighted, Trimmed(row.substr(42, 48)), Trimmed(row.substr(112, 6)),
                             Trimmed(row.substr(127, 255)), Trimmed(row.substr(404, 6)),
                             Trimmed(row.substr(419, 255))});
    }
    return view;
}

} // namespace logview
