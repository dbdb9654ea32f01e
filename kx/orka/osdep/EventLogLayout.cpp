/*
 * Builds and checks the bytes of the event log: the page's fixed texts, the counters kept in HTML
 * comments, and rows whose fields are filled in place. Each row starts as a copy of one of two
 * prebuilt blank rows. SetField writes a field's text escaped and cut to the field's width.
 * IsSoundRow checks the opening and separators that a writer relies on. Which bytes are escaped,
 * and which begin a double-byte character, is worked out once from the system ANSI code page and
 * shared by every SetField call.
 */
#include "kx/orka/osdep/EventLogLayout.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

namespace kx::orka::osdep::eventlog {

const char kHeader[kHeaderBytes + 1] =
    "<html>\n"
    "<head><meta name=\"GENERATOR\" content=\"KX Internal Event Log for Archeon\"><title>Internal Event Log "
    "</title></head>\n"
    "<body>\n"
    "<a href=\"#X\"><font color=\"#912B65\"><center><b>Click here to view the most recent Internal "
    "Event.</b></center></font></a>\n"
    "<table border>\n"
    "<tr bgcolor=\"#006696\" align=center><td><font color=\"#FFFFFF\"><b>Time</b></font></td><td><font "
    "color=\"#FFFFFF\"><b>Priority</b></font></td><td><font color=\"#FFFFFF\"><b>Module</b></font></td><td><font "
    "color=\"#FFFFFF\"><b>Line</b></font></td><td><font color=\"#FFFFFF\"><b>Description</b></font></td></tr>\n";
const char kFooter[kFooterBytes + 1] = "</table>\n</body>\n</html>\n";
const char kPlainOpening[kOpeningBytes + 1] = "<tr bgcolor=\"#FFFFFF\"><td>                ";
const char kNewestOpening[kOpeningBytes + 1] = "<tr bgcolor=\"#FFD700\"><td><a name=\"X\"></a>";

namespace {

// Each field ends where the next separator starts. For example, Time runs from 42 to 90, its
// 22-byte separator runs to 112, and Priority runs from 112 to 118. The pattern continues until
// Description ends at 674 and the 11-byte row end reaches 685.
constexpr FieldPlace kFields[] = {{42, 48}, {112, 6}, {127, 255}, {404, 6}, {419, 255}};

// The fixed texts between the fields.
constexpr struct {
    std::uint32_t offset;
    const char* text;
} kSeparators[] = {
    {90, "</td><td align=center>"}, {118, "</td><td>"}, {382, "</td><td align=center>"}, {410, "</td><td>"},
    {674, "</td></tr>\n"},
};

constexpr char kCounterOpen[] = "<!--";
constexpr char kCounterClose[] = "-->\n";
constexpr std::uint32_t kCounterField = 10;

static_assert(sizeof kHeader - 1 == kHeaderBytes);
static_assert(sizeof kFooter - 1 == kFooterBytes);
static_assert(sizeof kPlainOpening - 1 == kOpeningBytes && sizeof kNewestOpening - 1 == kOpeningBytes);
static_assert(kFields[4].offset + kFields[4].width + 11 == kRowBytes);

const char* EscapeOf(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// How each byte enters a field: as itself, escaped, or as the first of a
// double-byte character of the ANSI code page. Found once: the code page
// stays the same while the process runs.
class ByteKinds {
public:
    enum Kind : unsigned char { Plain, Escaped, Lead };

    ByteKinds() noexcept
    {
        for (const char c : {'&', '<', '>', '"'})
            kinds[static_cast<unsigned char>(c)] = Escaped;
        CPINFO info{};
        if (!GetCPInfo(CP_ACP, &info))
            return;
        // LeadByte holds inclusive ranges in pairs, ended by a pair of zeros, and the loop keeps
        // each pair inside the array. If GetCPInfo fails, no byte is marked Lead.
        for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
            for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
                kinds[b] = Lead;
    }
    Kind Of(char c) const noexcept { return kinds[static_cast<unsigned char>(c)]; }

private:
    Kind kinds[256] = {};
};

// Made by the first thread to ask; the runtime makes the others wait.
const ByteKinds& CodePageByteKinds()
{
    static const ByteKinds kinds;
    return kinds;
}

// The two blank rows, laid out once: an entry starts from a copy.
struct BlankRows {
    BlankRows() noexcept
    {
        std::memset(plain, ' ', kRowBytes);
        for (const auto& separator : kSeparators)
            std::memcpy(plain + separator.offset, separator.text, std::strlen(separator.text));
        // The newest row is copied before either opening is set, so both rows share every
        // separator and differ only in their first 42 bytes.
        std::memcpy(newest, plain, kRowBytes);
        SetOpening(plain, RowOpening::Plain);
        SetOpening(newest, RowOpening::Newest);
    }
    char plain[kRowBytes];
    char newest[kRowBytes];
};

} // namespace

const char* FormatDecimal(std::int64_t value, char (&text)[kDecimalRoom])
{
    // The magnitude is computed in unsigned arithmetic so the most negative value does not
    // overflow. That value's 19 digits, its sign and the terminator exactly fill the 21 bytes. For
    // example, -305 becomes "-305" at the end of text.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* start = text + kDecimalRoom - 1;
    *start = '\0';
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--start = '-';
    return start;
}

void FormatCounter(std::uint32_t value, char* counter)
{
    std::memcpy(counter, kCounterOpen, 4);
    std::memset(counter + 4, ' ', kCounterField);
    // The digits overwrite the start of ten blanks, so 42 becomes "<!--42" followed by eight
    // blanks and "-->\n". The result is 18 bytes with no terminator, and any 32-bit value fits in
    // ten digits.
    char digits[kDecimalRoom];
    const char* text = FormatDecimal(value, digits);
    std::memcpy(counter + 4, text, std::strlen(text));
    std::memcpy(counter + 4 + kCounterField, kCounterClose, 4);
}

bool ParseCounter(const char* counter, std::uint32_t& value)
{
    if (std::memcmp(counter, kCounterOpen, 4) != 0 || std::memcmp(counter + 4 + kCounterField, kCounterClose, 4) != 0)
        return false;
    const char* field = counter + 4;
    std::uint64_t parsed = 0;
    std::uint32_t i = 0;
    // Digits must start the field, and only blanks may follow them, so "4 2" and a leading blank
    // both fail. Ten digits always fit in 64 bits, and any value above the 32-bit range is
    // refused.
    for (; i < kCounterField && field[i] >= '0' && field[i] <= '9'; ++i)
        parsed = parsed * 10 + static_cast<std::uint32_t>(field[i] - '0');
    if (i == 0 || parsed > 0xFFFFFFFFu)
        return false;
    for (; i < kCounterField; ++i)
        if (field[i] != ' ')
            return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

void MakeBlankRow(char* row, RowOpening opening)
{
    // The blank rows are built on first use and kept. Every row starts as a full copy of one, so
    // no field needs clearing.
    static const BlankRows rows;
    std::memcpy(row, opening == RowOpening::Newest ? rows.newest : rows.plain, kRowBytes);
}

void SetOpening(char* row, RowOpening opening)
{
    std::memcpy(row, opening == RowOpening::Newest ? kNewestOpening : kPlainOpening, kOpeningBytes);
}

bool IsSoundRow(const char* row, RowOpening& opening)
{
    // Only the opening and the fixed separators are compared; field contents are never checked.
    // The opening is set even when a later separator fails to match.
    if (std::memcmp(row, kPlainOpening, kOpeningBytes) == 0)
        opening = RowOpening::Plain;
    else if (std::memcmp(row, kNewestOpening, kOpeningBytes) == 0)
        opening = RowOpening::Newest;
    else
        return false;
    for (const auto& separator : kSeparators)
        if (std::memcmp(row + separator.offset, separator.text, std::strlen(separator.text)) != 0)
            return false;
    return true;
}

void SetField(char* row, Field field, const char* text)
{
    const FieldPlace place = kFields[static_cast<int>(field)];
    char* const out = row + place.offset;
    const ByteKinds& kinds = CodePageByteKinds();
    std::uint32_t used = 0;
    // Bytes are taken as a run of plain ones, then one escape or one double-byte pair, until the
    // text or the width runs out. A null text leaves the field all blanks. For example, in
    // Priority (width 6), "abc<" copies abc, then finds that &lt; needs 4 bytes with only 3 left,
    // so it stops and pads to "abc   ".
    for (const char* c = text; c && *c != '\0';) {
        std::uint32_t plain = 0;
        while (used + plain < place.width && c[plain] != '\0' && kinds.Of(c[plain]) == ByteKinds::Plain)
            ++plain;
        std::memcpy(out + used, c, plain);
        used += plain;
        c += plain;
        if (*c == '\0' || used == place.width)
            break;
        // A double-byte character of the code page moves as one, unescaped:
        // its second byte is never one of the escaped characters. A lead
        // byte that ends the text stands alone.
        const bool doubleByte = kinds.Of(*c) == ByteKinds::Lead && c[1] != '\0';
        const char* escape = doubleByte ? nullptr : EscapeOf(*c);
        const std::uint32_t length = escape ? static_cast<std::uint32_t>(std::strlen(escape)) : doubleByte ? 2 : 1;
        if (used + length > place.width)
            break;
        std::memcpy(out + used, escape ? escape : c, length);
        used += length;
        c += doubleByte ? 2 : 1;
    }
    // Every byte of the field is written, so no text from the row's previous entry survives.
    std::memset(out + used, ' ', place.width - used);
}

FieldPlace PlaceOf(Field field)
{
    return kFields[static_cast<int>(field)];
}

} // namespace kx::orka::osdep::eventlog
