/*
 * Holds the simulated write filter's state and turns it to and from a line-based text form.
 * FormatMachine writes a header line, then one tab-separated line for each setting group, volume,
 * exclusion, overlay file and planned failure. ParseMachine reads that form back: it starts from a
 * default Machine, lets each line overwrite or append, and rejects the whole text at the first
 * line it cannot read. Restart and the volume lookups work on a Machine in memory. Settings
 * creates an entry on demand; FindSettings never does.
 */
#include "Machine.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

#include "Schema.h"

namespace uwfsim {

namespace {

// Tabs part the fields: no Windows file name holds one.
constexpr wchar_t kSeparator = L'\t';
// ParseMachine requires the first line to equal this exactly.
constexpr const wchar_t* kHeader = L"uwfsim-state\t1";

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields with an empty middle
// one, and a line without a tab gives one field. The result is never empty.
std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(kSeparator, start);
        fields.push_back(line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return fields;
        start = end + 1;
    }
}

std::optional<std::uint64_t> Number(const std::wstring& text)
{
    // Accepts only 1 to 20 decimal digits with no sign or spaces, so "-1", " 5" and "" are all
    // rejected.
    if (text.empty() || text.size() > 20 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return std::wcstoull(text.c_str(), nullptr, 10);
}

std::optional<bool> Flag(const std::wstring& text)
{
    // Only "0" and "1" are flags; "true" or "" gives nothing.
    if (text == L"0" || text == L"1")
        return text == L"1";
    return std::nullopt;
}

class Writer {
public:
    template <class... Fields>
    void Line(const Fields&... fields)
    {
        // Writes the fields in order with a tab before every field but the first. A wide stream
        // writes bools as 0 or 1 by default, which is what Flag reads back.
        bool first = true;
        ((text << (first ? L"" : L"\t") << fields, first = false), ...);
        text << L'\n';
    }
    std::wstring Text() const { return text.str(); }

private:
    std::wostringstream text;
};

// Reads one line into the machine; false for one that is not right.
bool ReadLine(Machine& machine, const std::vector<std::wstring>& f)
{
    // f[0] always exists, because Fields returns at least one element.
    const std::wstring& kind = f[0];
    // Reads two neighbouring fields as a current/next pair, and assigns only when both parse.
    const auto flags = [&](std::size_t first, Sessions<bool>& into) {
        const auto current = Flag(f[first]);
        const auto next = Flag(f[first + 1]);
        if (!current || !next)
            return false;
        into = {*current, *next};
        return true;
    };
    // Each kind needs an exact field count, so a line with an extra or a missing field fails the
    // whole parse.
    if (kind == L"filter" && f.size() == 3)
        return flags(1, machine.filter);
    if (kind == L"administrator" && f.size() == 2) {
        const auto flag = Flag(f[1]);
        // A malformed flag leaves administrator true, but the false return rejects the whole text
        // anyway.
        machine.administrator = flag.value_or(true);
        return flag.has_value();
    }
    if (kind == L"overlay" && f.size() == 8) {
        std::optional<std::uint64_t> n[7];
        for (int i = 0; i < 7; ++i)
            if (!(n[i] = Number(f[i + 1])))
                return false;
        // The seven numbers, in order: overlay type current/next, maximum size current/next,
        // warning MB, critical MB and consumption bytes. The casts keep only the low bits, so
        // 4294967297 becomes 1 as a uint32.
        machine.overlayType = {static_cast<std::uint32_t>(*n[0]), static_cast<std::uint32_t>(*n[1])};
        machine.maximumSizeMb = {static_cast<std::int32_t>(*n[2]), static_cast<std::int32_t>(*n[3])};
        machine.warningMb = static_cast<std::uint32_t>(*n[4]);
        machine.criticalMb = static_cast<std::uint32_t>(*n[5]);
        machine.consumptionBytes = *n[6];
        return true;
    }
    if (kind == L"volume" && f.size() == 6) {
        // A repeated volume line reuses the entry SameName matches and overwrites its flags.
        VolumeSettings& volume = Settings(machine, f[1]);
        return flags(2, volume.protection) && flags(4, volume.bindByDriveLetter);
    }
    if (kind == L"exclusion" && f.size() == 4 && (f[2] == L"current" || f[2] == L"next")) {
        // Exclusions are appended in file order. An exclusion line that comes before its volume
        // line creates the volume with default flags.
        Settings(machine, f[1]).exclusions.In(f[2] == L"current").push_back(f[3]);
        return true;
    }
    if (kind == L"file" && f.size() == 5) {
        const auto bytes = Number(f[2]);
        const auto committed = Flag(f[3]);
        if (!bytes || !committed)
            return false;
        // Stored as letter, path, bytes, committed; in the text the path is the last field.
        machine.overlay.push_back({f[1], f[4], *bytes, *committed});
        return true;
    }
    if (kind == L"fail" && f.size() == 5 && (f[2] == L"hresult" || f[2] == L"returnvalue")) {
        const auto code = Number(f[3]);
        const auto times = Number(f[4]);
        if (!code || !times)
            return false;
        machine.failures.push_back(
            {f[1], f[2] == L"returnvalue", static_cast<std::uint32_t>(*code), static_cast<std::uint32_t>(*times)});
        return true;
    }
    return false;
}

} // namespace

void Restart(Machine& machine)
{
    // Each next-session value becomes current. The next values stay as they are, so both sessions
    // agree afterwards. The thresholds have no sessions and are left alone.
    machine.filter.current = machine.filter.next;
    machine.overlayType.current = machine.overlayType.next;
    machine.maximumSizeMb.current = machine.maximumSizeMb.next;
    for (VolumeSettings& volume : machine.volumes) {
        volume.protection.current = volume.protection.next;
        volume.bindByDriveLetter.current = volume.bindByDriveLetter.next;
        volume.exclusions.current = volume.exclusions.next;
    }
    machine.overlay.clear();
    machine.consumptionBytes = 0;
}

VolumeSettings& Settings(Machine& machine, const std::wstring& letter)
{
    // Matching uses SameName, so another spelling that SameName accepts finds the existing entry
    // instead of adding one. The returned reference points into machine.volumes, and a later
    // push_back may invalidate it.
    for (VolumeSettings& volume : machine.volumes)
        if (SameName(volume.letter, letter))
            return volume;
    VolumeSettings added;
    added.letter = letter;
    machine.volumes.push_back(std::move(added));
    return machine.volumes.back();
}

const VolumeSettings* FindSettings(const Machine& machine, const std::wstring& letter)
{
    for (const VolumeSettings& volume : machine.volumes)
        if (SameName(volume.letter, letter))
            return &volume;
    return nullptr;
}

std::uint32_t ConsumptionMb(const Machine& machine)
{
    constexpr std::uint64_t kMb = 1024 * 1024;
    // Rounds bytes up to whole megabytes and caps the result at UINT32_MAX: 0 gives 0, 1 gives 1,
    // 1048576 gives 1 and 1048577 gives 2.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((machine.consumptionBytes + kMb - 1) / kMb, UINT32_MAX));
}

std::wstring FormatMachine(const Machine& machine)
{
    Writer out;
    out.Line(kHeader);
    // Lines come out in a form ReadLine accepts, each volume's exclusions right after its volume
    // line.
    out.Line(L"filter", machine.filter.current, machine.filter.next);
    out.Line(L"administrator", machine.administrator);
    out.Line(L"overlay", machine.overlayType.current, machine.overlayType.next, machine.maximumSizeMb.current,
             machine.maximumSizeMb.next, machine.warningMb, machine.criticalMb, machine.consumptionBytes);
    for (const VolumeSettings& volume : machine.volumes) {
        out.Line(L"volume", volume.letter, volume.protection.current, volume.protection.next,
                 volume.bindByDriveLetter.current, volume.bindByDriveLetter.next);
        for (const std::wstring& path : volume.exclusions.current)
            out.Line(L"exclusion", volume.letter, L"current", path);
        for (const std::wstring& path : volume.exclusions.next)
            out.Line(L"exclusion", volume.letter, L"next", path);
    }
    for (const OverlayFile& file : machine.overlay)
        out.Line(L"file", file.letter, file.bytes, file.committed, file.path);
    for (const PlannedFailure& failure : machine.failures)
        out.Line(L"fail", failure.method, failure.asReturnValue ? L"returnvalue" : L"hresult", failure.code,
                 failure.times);
    return out.Text();
}

std::optional<Machine> ParseMachine(const std::wstring& text)
{
    Machine machine;
    std::wistringstream lines(text);
    std::wstring line;
    // An empty text or a wrong first line gives nothing.
    if (!std::getline(lines, line) || line != kHeader)
        return std::nullopt;
    while (std::getline(lines, line)) {
        // Blank lines are skipped, so a trailing newline does no harm.
        if (line.empty())
            continue;
        if (!ReadLine(machine, Fields(line)))
            return std::nullopt;
    }
    // Any line the text leaves out keeps Machine's default for it.
    return machine;
}

} // namespace uwfsim
