/*
 * Reads and writes the simulated write filter's machine state as line-based text, with a journal
 * of change records appended after the end line. FormatState writes the whole state, and
 * ParseState reads it back one line at a time through LineReader and one reader per line kind; any
 * line it cannot read makes the whole text rejected. GenerationOf reads only the first bytes, and
 * JournalStart finds where the journal begins. ApplyJournal then replays records made by
 * ExclusionLine and FormatChange. FindCacheLines checks and measures the overlay lines directly on
 * the UTF-8 bytes without building files, and ReadCacheLines turns those checked lines into files
 * later. Paths pass through EscapedPath and UnescapedPath so that each can run to the end of its
 * line.
 */
#include "StateText.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <vector>

#include "Names.h"
#include "Utf8Text.h"
#include "Volumes.h"

namespace fbwfsim {

namespace {

// Must be the first line ParseState meets that is not blank or a comment, and it starts the exact
// prefix that GenerationOf expects.
constexpr const wchar_t* kVersionLine = L"version 1";
constexpr const wchar_t* kGenerationWord = L"generation";
constexpr const wchar_t* kEndLine = L"end";

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Keeps valid surrogate pairs as they are. Control characters, DEL, '%' and lone surrogates become
// %u and four upper-case hex digits, so a tab becomes %u0009 and '%' becomes %u0025. Because '%'
// is always escaped, UnescapedPath can treat every '%' as the start of an escape. Spaces stay as
// they are, which is why a path is always the last field of its line.
std::wstring EscapedPath(const std::wstring& path)
{
    std::wstring text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        // The i + 1 check keeps the read inside the string. A high surrogate at the end, or one
        // not followed by a low surrogate, is escaped on its own.
        const bool pairStart = IsHighSurrogate(c) && i + 1 < path.size() && IsLowSurrogate(path[i + 1]);
        if (pairStart) {
            text += c;
            text += path[++i];
        } else if (c < 0x20 || c == 0x7F || c == L'%' || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            wchar_t escape[8];
            // Eight wide characters hold "%u", four digits and the terminator. On Windows a
            // wchar_t is 16 bits, so four digits are always enough.
            std::swprintf(escape, 8, L"%%u%04X", static_cast<unsigned>(c));
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// Every '%' must be followed by 'u' and four hex digits in either case, or the result is nothing.
// For example, "a%u0025b" becomes "a%b". An empty result is also nothing, so an empty path never
// becomes an entry.
std::optional<std::wstring> UnescapedPath(const std::wstring& text)
{
    std::wstring path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            path += text[i];
            continue;
        }
        // The escape's six characters must all exist before text[i + 1] is read.
        if (i + 6 > text.size() || text[i + 1] != L'u')
            return std::nullopt;
        unsigned value = 0;
        for (std::size_t d = i + 2; d < i + 6; ++d) {
            const int digit = HexDigit(text[d]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        path += static_cast<wchar_t>(value);
        // Adding 5 here and 1 in the loop skips the whole six-character escape.
        i += 5;
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

// Writes one session as lines that start with its name, with one exclusion line for each path of
// each volume. ReadSetting accepts these lines in any order.
void AppendSession(std::wstring& text, const wchar_t* name, const SessionSettings& settings)
{
    const std::wstring prefix = std::wstring(name) + L" ";
    text += prefix + L"filter " + OnOff(settings.filterEnabled) + L"\r\n";
    // The sentinel value is written only as "default". Threshold rejects the same value written in
    // digits, so the two forms cannot be confused.
    text += prefix + L"threshold " +
            (settings.thresholdMegabytes == kPlatformDefaultThreshold ? std::wstring(L"default")
                                                                      : std::to_wstring(settings.thresholdMegabytes)) +
            L"\r\n";
    text += prefix + L"compression " + OnOff(settings.compression) + L"\r\n";
    text += prefix + L"preallocation " + OnOff(settings.preAllocation) + L"\r\n";
    for (const std::wstring& volume : settings.volumes)
        text += prefix + L"volume " + volume + L"\r\n";
    for (const VolumeExclusions& exclusions : settings.exclusions)
        for (const std::wstring& path : exclusions.paths)
            text += prefix + L"exclusion " + exclusions.volume + L" " + EscapedPath(path) + L"\r\n";
}

// Reads the words of one line from left to right; the last field of a line
// may be the rest of it.
class LineReader {
public:
    // Keeps a reference to `line`, so the line must outlive the reader. Every use in this file
    // satisfies that.
    explicit LineReader(const std::wstring& line) : line(line) {}

    // Takes the characters up to the next single space and moves past that space. Two spaces in a
    // row give an empty word, which counts as nothing and makes the line fail. A single trailing
    // space leaves the reader at its end.
    std::optional<std::wstring> Word()
    {
        if (position >= line.size())
            return std::nullopt;
        const std::size_t space = line.find(L' ', position);
        const std::size_t end = space == std::wstring::npos ? line.size() : space;
        std::wstring word = line.substr(position, end - position);
        position = space == std::wstring::npos ? line.size() : space + 1;
        if (word.empty())
            return std::nullopt;
        return word;
    }

    // Returns everything left, spaces included, which is how paths keep their spaces. Returns
    // nothing when the reader is already at the end.
    std::optional<std::wstring> Rest()
    {
        if (position >= line.size())
            return std::nullopt;
        std::wstring rest = line.substr(position);
        position = line.size();
        return rest;
    }

    // Takes one to ten digits with no sign. It adds them up in 64 bits so that a value such as
    // 9999999999 is seen to exceed UINT32_MAX instead of wrapping.
    std::optional<std::uint32_t> Number()
    {
        const std::optional<std::wstring> word = Word();
        if (!word || word->size() > 10)
            return std::nullopt;
        std::uint64_t value = 0;
        for (wchar_t c : *word) {
            if (c < L'0' || c > L'9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - L'0');
        }
        if (value > UINT32_MAX)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }

    // Megabytes, or "default" for the platform's default.
    std::optional<std::uint32_t> Threshold()
    {
        // Word consumes the word even when it is not "default". The saved position lets Number
        // read that same word again.
        const std::size_t start = position;
        if (Word() == std::optional<std::wstring>(L"default"))
            return kPlatformDefaultThreshold;
        position = start;
        const std::optional<std::uint32_t> megabytes = Number();
        if (megabytes == kPlatformDefaultThreshold)
            return std::nullopt;
        return megabytes;
    }

    // The word is consumed even when it matches neither choice.
    std::optional<bool> Switch(const wchar_t* on, const wchar_t* off)
    {
        const std::optional<std::wstring> word = Word();
        if (word && *word == on)
            return true;
        if (word && *word == off)
            return false;
        return std::nullopt;
    }

    std::optional<std::wstring> Volume()
    {
        // A device name; a drive letter in a state written before volumes
        // were kept by device name.
        std::optional<std::wstring> word = Word();
        // Word never returns an empty word, so the first character always exists.
        if (!word || !(IsDriveLetter(*word) || (*word)[0] == L'\\'))
            return std::nullopt;
        return word;
    }

    bool AtEnd() const { return position >= line.size(); }

private:
    const std::wstring& line;
    std::size_t position = 0;
};

// Reads the setting that follows the session name into `settings`. Apart from an exclusion, whose
// path takes the rest of the line, the line must be used up completely. An unknown setting name
// fails.
bool ReadSetting(LineReader& reader, SessionSettings& settings)
{
    const std::optional<std::wstring> setting = reader.Word();
    if (!setting)
        return false;
    if (*setting == L"filter" || *setting == L"compression" || *setting == L"preallocation") {
        const std::optional<bool> on = reader.Switch(L"on", L"off");
        if (!on)
            return false;
        // Chooses the target field by the setting's name, so all three switches share one path.
        bool& target = *setting == L"filter"        ? settings.filterEnabled
                       : *setting == L"compression" ? settings.compression
                                                    : settings.preAllocation;
        target = *on;
        return reader.AtEnd();
    }
    if (*setting == L"threshold") {
        const std::optional<std::uint32_t> megabytes = reader.Threshold();
        if (!megabytes)
            return false;
        settings.thresholdMegabytes = *megabytes;
        return reader.AtEnd();
    }
    if (*setting == L"volume") {
        const std::optional<std::wstring> volume = reader.Volume();
        if (!volume)
            return false;
        settings.volumes.push_back(*volume);
        return reader.AtEnd();
    }
    // An exclusion for a volume already listed, matched by SameName, goes into that volume's list.
    // A new volume gets its own entry.
    if (*setting == L"exclusion") {
        const std::optional<std::wstring> volume = reader.Volume();
        const std::optional<std::wstring> rest = reader.Rest();
        const std::optional<std::wstring> path = rest ? UnescapedPath(*rest) : std::nullopt;
        if (!volume || !path)
            return false;
        for (VolumeExclusions& known : settings.exclusions) {
            if (SameName(known.volume, *volume)) {
                ListExclusion(known, *path);
                return true;
            }
        }
        settings.exclusions.push_back({*volume, {}, {}});
        ListExclusion(settings.exclusions.back(), *path);
        return true;
    }
    return false;
}

// The order must match CachedKind's values 0 to 2. CachedKindWord indexes this array by the enum,
// and CachedKindOf casts the index back to the enum.
constexpr const wchar_t* kCachedKindWords[] = {L"cache", L"newfile", L"newfolder"};

const wchar_t* CachedKindWord(CachedKind kind)
{
    return kCachedKindWords[static_cast<int>(kind)];
}

std::optional<CachedKind> CachedKindOf(const std::optional<std::wstring>& word)
{
    for (int kind = 0; kind < 3; ++kind)
        if (word == kCachedKindWords[kind])
            return static_cast<CachedKind>(kind);
    return std::nullopt;
}

// Reads the volume, size, open handles, the ro or rw flag, and finally the path from the rest of
// the line. Every field is read before any is checked, and `cache` changes only when all of them
// are valid.
bool ReadCachedFile(LineReader& reader, CachedKind kind, std::vector<CachedFile>& cache)
{
    CachedFile file;
    const std::optional<std::wstring> volume = reader.Volume();
    const std::optional<std::uint32_t> size = reader.Number();
    const std::optional<std::uint32_t> openHandles = reader.Number();
    const std::optional<bool> readOnly = reader.Switch(L"ro", L"rw");
    const std::optional<std::wstring> rest = reader.Rest();
    const std::optional<std::wstring> path = rest ? UnescapedPath(*rest) : std::nullopt;
    if (!volume || !size || !openHandles || !readOnly || !path)
        return false;
    cache.push_back({*volume, *path, *size, *openHandles, *readOnly, kind});
    return true;
}

bool ReadNameForm(LineReader& reader, VolumeNameForm& form)
{
    const std::optional<bool> letter = reader.Switch(L"letter", L"device");
    if (!letter)
        return false;
    form = *letter ? VolumeNameForm::Letter : VolumeNameForm::Device;
    return reader.AtEnd();
}

bool ReadPlatform(LineReader& reader, Platform& platform)
{
    const std::optional<bool> standard7 = reader.Switch(L"standard7", L"xpe");
    if (!standard7)
        return false;
    platform = *standard7 ? Platform::Standard7 : Platform::XpEmbedded;
    return reader.AtEnd();
}

// The generation matters only to the first lines' reader; here it need only
// be well formed.
bool ReadGeneration(LineReader& reader)
{
    // Up to 20 digits pass here, while GenerationOf accepts at most 19. The value is never
    // converted.
    const std::optional<std::wstring> digits = reader.Word();
    if (!digits || digits->size() > 20 || digits->find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    return reader.AtEnd();
}

bool ReadVolumeLine(LineReader& reader, std::vector<std::wstring>& volumes)
{
    const std::optional<std::wstring> volume = reader.Volume();
    if (!volume)
        return false;
    volumes.push_back(*volume);
    return reader.AtEnd();
}

// Splits on LF and drops one trailing CR from each line, so CRLF and LF text read the same. A
// final line break gives no empty last line, but blank lines in the middle are kept: "a\r\n\r\nb"
// gives "a", "" and "b".
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

constexpr const wchar_t* kChangeWord = L"change";

// The UTF-8 byte count comes from WideCharToMultiByte with no output buffer. Empty text is handled
// first because a zero input length makes that call fail.
std::size_t Utf8Length(const std::wstring& text)
{
    return text.empty() ? 0
                        : static_cast<std::size_t>(WideCharToMultiByte(
                              CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr));
}

// One line of a change record, applied to the machine.
bool ApplyJournalLine(const std::wstring& line, MachineState& machine)
{
    // Only "next exclusion" and "next -exclusion" lines are accepted. Removing a path from a
    // volume that is not listed still succeeds and changes nothing. A volume's entry is erased
    // once DropExclusion reports a removal that leaves its list empty.
    LineReader reader(line);
    if (reader.Word() != std::optional<std::wstring>(L"next"))
        return false;
    const std::optional<std::wstring> what = reader.Word();
    const bool added = what == std::optional<std::wstring>(L"exclusion");
    if (!added && what != std::optional<std::wstring>(L"-exclusion"))
        return false;
    const std::optional<std::wstring> volume = reader.Volume();
    const std::optional<std::wstring> rest = reader.Rest();
    const std::optional<std::wstring> path = rest ? UnescapedPath(*rest) : std::nullopt;
    if (!volume || !path)
        return false;
    std::vector<VolumeExclusions>& all = machine.next.exclusions;
    auto known = all.begin();
    while (known != all.end() && !SameName(known->volume, *volume))
        ++known;
    if (added) {
        if (known == all.end()) {
            all.push_back({*volume, {}, {}});
            // push_back may reallocate and invalidate `known`, so the position is taken again from
            // the end.
            known = all.end() - 1;
        }
        ListExclusion(*known, *path);
    } else if (known != all.end() && DropExclusion(*known, *path) && known->paths.empty()) {
        all.erase(known);
    }
    return true;
}

// A decimal number of up to 19 digits that fills `text`.
std::optional<std::uint64_t> Decimal(const std::string& text)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Whether `line` starts with one of the overlay's words and a space.
bool IsCacheLine(const char* line, std::size_t length)
{
    for (const wchar_t* kind : kCachedKindWords) {
        const std::size_t size = std::wcslen(kind);
        bool same = length > size && line[size] == ' ';
        for (std::size_t i = 0; same && i < size; ++i)
            same = line[i] == static_cast<char>(kind[i]);
        if (same)
            return true;
    }
    return false;
}

// One multi-byte sequence of strict UTF-8, as MultiByteToWideChar with
// MB_ERR_INVALID_CHARS takes it: its length and its UTF-16 units.
bool IsUtf8Sequence(const unsigned char* text, std::size_t length, std::size_t& sequence, std::uint64_t& units)
{
    const unsigned char c = text[0];
    std::size_t extra = 0;
    unsigned least = 0;
    unsigned value = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        least = 0x80;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        least = 0x800;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        least = 0x10000;
        value = c & 0x07;
    } else {
        return false;
    }
    // The lead byte must be followed by `extra` continuation bytes, so length must be at least
    // extra + 1.
    if (extra >= length)
        return false;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((text[k] & 0xC0) != 0x80)
            return false;
        value = value << 6 | (text[k] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    sequence = extra + 1;
    units = value >= 0x10000 ? 2 : 1;
    return true;
}

bool IsHex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A line of strict UTF-8 whose part from `pathStart` is an escaped path
// (escapes of four hex digits); `units` gets the path's UTF-16 units. One
// pass, since the overlay may hold 100,000 lines.
bool CheckLineText(const unsigned char* text, std::size_t length, std::size_t pathStart, std::uint64_t& units)
{
    for (std::size_t i = 0; i < length;) {
        const unsigned char c = text[i];
        if (c == '%' && i >= pathStart) {
            if (i + 6 > length || text[i + 1] != 'u' || !IsHex(text[i + 2]) || !IsHex(text[i + 3]) ||
                !IsHex(text[i + 4]) || !IsHex(text[i + 5]))
                return false;
            ++units;
            i += 6;
            continue;
        }
        if (c < 0x80) {
            units += i >= pathStart ? 1 : 0;
            ++i;
            continue;
        }
        std::uint64_t sequenceUnits = 0;
        std::size_t sequence = 0;
        if (!IsUtf8Sequence(text + i, length - i, sequence, sequenceUnits))
            return false;
        units += i >= pathStart ? sequenceUnits : 0;
        i += sequence;
    }
    return true;
}

// One overlay line checked as ReadCachedFile reads it; its usage added.
bool CheckCacheLine(const char* line, std::size_t length, std::uint64_t& directory, std::uint64_t& data)
{
    std::size_t position = 0;
    // Splits words the same way LineReader::Word does, and treats an empty word as a failure.
    const auto word = [&](std::size_t& start, std::size_t& size) {
        if (position >= length)
            return false;
        const char* space = static_cast<const char*>(std::memchr(line + position, ' ', length - position));
        const std::size_t end = space ? static_cast<std::size_t>(space - line) : length;
        start = position;
        size = end - position;
        position = space ? end + 1 : length;
        return size > 0;
    };
    const auto number = [&](std::uint32_t& value) {
        std::size_t start = 0, size = 0;
        if (!word(start, size) || size > 10)
            return false;
        std::uint64_t n = 0;
        for (std::size_t i = start; i < start + size; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return false;
            n = n * 10 + static_cast<unsigned>(line[i] - '0');
        }
        // The value is stored before the range check, but the caller uses it only when the check
        // returns true.
        value = static_cast<std::uint32_t>(n);
        return n <= UINT32_MAX;
    };
    std::size_t start = 0, size = 0;
    // IsCacheLine already matched the first word, the kind. The second word is the volume.
    if (!word(start, size) || !word(start, size))
        return false;
    const bool letter = size == 2 && line[start + 1] == ':' &&
                        ((line[start] >= 'A' && line[start] <= 'Z') || (line[start] >= 'a' && line[start] <= 'z'));
    if (!letter && line[start] != '\\')
        return false;
    std::uint32_t fileSize = 0, handles = 0;
    if (!number(fileSize) || !number(handles) || !word(start, size) || size != 2 || line[start] != 'r' ||
        (line[start + 1] != 'w' && line[start + 1] != 'o'))
        return false;
    // Nothing after the flag word means the path is missing, which ReadCachedFile would also
    // reject.
    if (position >= length)
        return false;
    // The line is strict UTF-8; the path runs to its end, and each escape
    // in it is one UTF-16 unit.
    std::uint64_t units = 0;
    if (!CheckLineText(reinterpret_cast<const unsigned char*>(line), length, position, units))
        return false;
    directory += 80 + 2 * units;
    data += (fileSize + std::uint64_t(4095)) / 4096 * 4096;
    return true;
}

// For example, 5 GiB of data is reported as UINT32_MAX.
std::uint32_t Saturated(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

} // namespace

// The overlay lines must stand together, with only blank or '#' lines among them, and must be
// followed by the end line. Then `begin` is the first overlay line's offset and `end` is the end
// line's offset. With no overlay lines, or a setting after them, the result is nothing without
// `damaged`. A bad overlay line sets `damaged`, and so does a missing end line.
std::optional<CacheLines> FindCacheLines(const std::string& base, bool& damaged)
{
    damaged = false;
    std::optional<std::size_t> begin;
    std::uint64_t directory = 0;
    std::uint64_t data = 0;
    for (std::size_t position = 0; position < base.size();) {
        const std::size_t lineEnd = base.find('\n', position);
        const std::size_t next = lineEnd == std::string::npos ? base.size() : lineEnd + 1;
        std::size_t length = (lineEnd == std::string::npos ? base.size() : lineEnd) - position;
        if (length > 0 && base[position + length - 1] == '\r')
            --length;
        const char* line = base.data() + position;
        if (length == 3 && base.compare(position, 3, "end") == 0) {
            if (!begin)
                return std::nullopt;
            // The range from begin to end covers the overlay lines with their line breaks and any
            // comment lines between them.
            return CacheLines{*begin, position, {Saturated(directory), Saturated(data)}};
        }
        if (IsCacheLine(line, length)) {
            if (!begin)
                begin = position;
            if (!CheckCacheLine(line, length, directory, data)) {
                damaged = true;
                return std::nullopt;
            }
        } else if (begin && length > 0 && line[0] != '#') {
            return std::nullopt; // a setting after the overlay: read as a whole
        }
        position = next;
    }
    return std::nullopt;
}

// Converts the whole range to UTF-16 once. Text that is not valid UTF-8 gives an empty list, and
// lines that fail to read are skipped without notice.
std::vector<CachedFile> ReadCacheLines(const std::string& lines)
{
    std::vector<CachedFile> cache;
    const std::optional<std::wstring> text = standins::FromUtf8(lines.data(), lines.size());
    if (!text)
        return cache;
    for (const std::wstring& line : Lines(*text)) {
        if (line.empty() || line[0] == L'#')
            continue;
        LineReader reader(line);
        const std::optional<CachedKind> kind = CachedKindOf(reader.Word());
        if (kind)
            ReadCachedFile(reader, *kind, cache);
    }
    return cache;
}

// Gives the line that ApplyJournalLine reads back, with the path as its last field.
std::wstring ExclusionLine(bool added, const std::wstring& device, const std::wstring& path)
{
    return std::wstring(added ? L"next exclusion " : L"next -exclusion ") + device + L" " + EscapedPath(path);
}

// Each line ends in CRLF. The header's length is the body's size in UTF-8 bytes, so two ASCII
// lines of 10 and 20 characters give 34, and an 'é' counts as 2.
std::wstring FormatChange(std::uint64_t generation, const std::vector<std::wstring>& lines)
{
    std::wstring body;
    for (const std::wstring& line : lines)
        body += line + L"\r\n";
    return std::wstring(kChangeWord) + L" " + std::to_wstring(generation) + L" " + std::to_wstring(Utf8Length(body)) +
           L"\r\n" + body;
}

// Finds a line that is exactly "end", either at the very start of the bytes or after an LF, and
// followed by LF or CRLF. The result is the offset just past that line break.
std::size_t JournalStart(const std::string& bytes)
{
    // The first line that is "end", found by a search rather than line by
    // line: the state may be megabytes.
    if (bytes.compare(0, 4, "end\n") == 0)
        return 4;
    if (bytes.compare(0, 5, "end\r\n") == 0)
        return 5;
    // After each miss the search moves on by one byte, so lines such as "endless" are passed over.
    for (std::size_t at = bytes.find("\nend"); at != std::string::npos; at = bytes.find("\nend", at + 1)) {
        if (bytes.compare(at + 4, 1, "\n") == 0)
            return at + 5;
        if (bytes.compare(at + 4, 2, "\r\n") == 0)
            return at + 6;
    }
    return bytes.size(); // none, or the last line without its break: nothing follows
}

// Each record is a "change <generation> <length>" header followed by exactly `length` bytes of
// UTF-8 that end with an LF. `consumed` moves past whole records and past blank or comment lines.
// Changes from records before a failing one are already applied to `machine`. `generation` changes
// only when a record is complete.
bool ApplyJournal(const std::string& bytes, MachineState& machine, std::size_t& consumed, std::uint64_t& generation)
{
    std::size_t position = 0;
    consumed = 0;
    while (position < bytes.size()) {
        const std::size_t lineEnd = bytes.find('\n', position);
        if (lineEnd == std::string::npos) {
            // A header cut short is a record its writer never finished;
            // anything else is not a journal.
            const std::string start = bytes.substr(position, 7);
            // For example, a trailing "chan" with no line break counts as a header cut short and
            // gives true, while "xyz" gives false.
            return std::string("change ").compare(0, start.size(), start) == 0;
        }
        std::string header = bytes.substr(position, lineEnd - position);
        if (!header.empty() && header.back() == '\r')
            header.pop_back();
        if (header.empty() || header[0] == '#') {
            position = consumed = lineEnd + 1;
            continue;
        }
        // The search starts at 7 so the space after "change" is skipped. A header shorter than
        // that finds no space and fails.
        const std::size_t space = header.find(' ', 7);
        if (header.compare(0, 7, "change ") != 0 || space == std::string::npos)
            return false;
        const std::optional<std::uint64_t> number = Decimal(header.substr(7, space - 7));
        const std::optional<std::uint64_t> length = Decimal(header.substr(space + 1));
        if (!number || !length)
            return false;
        const std::size_t bodyStart = lineEnd + 1;
        // bodyStart is at most the size of the bytes, so this subtraction cannot wrap around.
        if (*length > bytes.size() - bodyStart)
            return true; // cut short: not part of the state
        const std::optional<std::wstring> body =
            standins::FromUtf8(bytes.data() + bodyStart, static_cast<std::size_t>(*length));
        if (!body || (!body->empty() && body->back() != L'\n'))
            return false;
        // A blank line inside a body has no "next" word, so it fails the whole journal.
        for (const std::wstring& line : Lines(*body))
            if (!ApplyJournalLine(line, machine))
                return false;
        position = consumed = bodyStart + static_cast<std::size_t>(*length);
        generation = *number;
    }
    return true;
}

// Expects exactly "version 1\r\ngeneration ", then 1 to 19 digits and CRLF. A head using only LF,
// or one that ends before the CR, gives nothing. At most 11 + 11 + 19 + 2 = 43 bytes are needed,
// within kGenerationHeadBytes. Copying the wide constants one element at a time works because they
// are ASCII.
std::optional<std::uint64_t> GenerationOf(const std::string& head)
{
    // Written by FormatState, so in its exact form: ASCII, CR LF.
    const std::wstring wide = std::wstring(kVersionLine) + L"\r\n" + kGenerationWord + L" ";
    const std::string start(wide.begin(), wide.end());
    if (head.compare(0, start.size(), start) != 0)
        return std::nullopt;
    std::uint64_t generation = 0;
    std::size_t digits = 0;
    for (std::size_t at = start.size(); at < head.size(); ++at, ++digits) {
        const char c = head[at];
        if (c == '\r')
            return digits > 0 && digits <= 19 && at + 1 < head.size() && head[at + 1] == '\n'
                       ? std::optional<std::uint64_t>(generation)
                       : std::nullopt;
        if (c < '0' || c > '9')
            return std::nullopt;
        generation = generation * 10 + static_cast<unsigned>(c - '0');
    }
    return std::nullopt;
}

// Puts the generation line right after the version line, where GenerationOf looks for it. Puts the
// overlay lines last, just before the end line, where FindCacheLines expects them.
std::wstring FormatState(const MachineState& machine, std::uint64_t generation)
{
    std::wstring text = std::wstring(kVersionLine) + L"\r\n";
    text += std::wstring(kGenerationWord) + L" " + std::to_wstring(generation) + L"\r\n";
    text += L"# Simulated write filter. The next session's settings become current at a restart.\r\n";
    text += L"# Volumes answered by device name or by drive letter:\r\n";
    text += std::wstring(L"names ") + (machine.names == VolumeNameForm::Letter ? L"letter" : L"device") + L"\r\n";
    text += L"# The system, for the default cache threshold: xpe (64 MB) or standard7 (128 MB):\r\n";
    text += std::wstring(L"platform ") + (machine.platform == Platform::Standard7 ? L"standard7" : L"xpe") + L"\r\n";
    for (const std::wstring& volume : machine.readOnlyVolumes)
        text += L"readonly " + volume + L"\r\n";
    for (const std::wstring& volume : machine.unpluggedVolumes)
        text += L"unplugged " + volume + L"\r\n";
    AppendSession(text, L"current", machine.current);
    AppendSession(text, L"next", machine.next);
    text += L"# cache|newfile|newfolder <volume> <bytes> <open handles> <rw|ro> <path>: a file the volume\r\n";
    text += L"# holds too, a file or a folder created under protection\r\n";
    for (const CachedFile& file : machine.cache)
        text += std::wstring(CachedKindWord(file.kind)) + L" " + file.volume + L" " + std::to_wstring(file.size) +
                L" " + std::to_wstring(file.openHandles) + L" " + (file.readOnly ? L"ro " : L"rw ") +
                EscapedPath(file.path) + L"\r\n";
    text += std::wstring(kEndLine) + L"\r\n";
    return text;
}

// Skips blank and '#' lines everywhere. After the end line, any other line fails, so text that
// still holds journal records is rejected. A missing end line also fails, which rejects a file cut
// short. Fields with no line keep MachineState's defaults.
std::optional<MachineState> ParseState(const std::wstring& text)
{
    MachineState machine;
    bool versionSeen = false;
    bool endSeen = false;
    for (const std::wstring& line : Lines(text)) {
        if (line.empty() || line[0] == L'#')
            continue;
        if (endSeen)
            return std::nullopt;
        if (!versionSeen) {
            if (line != kVersionLine)
                return std::nullopt;
            versionSeen = true;
            continue;
        }
        if (line == kEndLine) {
            endSeen = true;
            continue;
        }
        LineReader reader(line);
        const std::optional<std::wstring> kind = reader.Word();
        bool read = false;
        // `kind` is nothing for a line that starts with a space. That matches no word, so the line
        // fails.
        if (kind == L"current")
            read = ReadSetting(reader, machine.current);
        else if (kind == L"next")
            read = ReadSetting(reader, machine.next);
        else if (const std::optional<CachedKind> cached = CachedKindOf(kind))
            read = ReadCachedFile(reader, *cached, machine.cache);
        else if (kind == L"names")
            read = ReadNameForm(reader, machine.names);
        else if (kind == L"platform")
            read = ReadPlatform(reader, machine.platform);
        else if (kind == kGenerationWord)
            read = ReadGeneration(reader);
        else if (kind == L"readonly")
            read = ReadVolumeLine(reader, machine.readOnlyVolumes);
        else if (kind == L"unplugged")
            read = ReadVolumeLine(reader, machine.unpluggedVolumes);
        if (!read)
            return std::nullopt;
    }
    if (!endSeen)
        return std::nullopt;
    return machine;
}

} // namespace fbwfsim
