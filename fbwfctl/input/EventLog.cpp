#include "fbwfctl/input/EventLog.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdlib>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/input/InputFile.h"
#include "fbwfctl/input/LogTime.h"
#include "fbwfctl/model/ArgumentText.h"

namespace fbwfctl {

namespace {

// The layout the library writes: three counters, a header, rows of one
// length, a footer.
constexpr std::size_t kCounterLength = 18;
constexpr std::size_t kRowsStart = 618;
constexpr std::size_t kRowLength = 685;
constexpr std::size_t kFooterLength = 25;

struct Field {
    std::size_t offset;
    std::size_t length;
};
constexpr Field kTime{42, 48};
constexpr Field kPriority{112, 6};
constexpr Field kModule{127, 255};
constexpr Field kLine{404, 6};
constexpr Field kDescription{419, 255};

// The fixed texts between the fields, by which a damaged row is told.
struct Literal {
    std::size_t offset;
    const char* text;
};
const Literal kRowLiterals[] = {
    {90, "</td><td align=center>"}, {118, "</td><td>"}, {382, "</td><td align=center>"}, {410, "</td><td>"},
    {674, "</td></tr>\n"},
};

std::wstring SharedAppDataFolder()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\Common\\Installer", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        wchar_t value[MAX_PATH] = {};
        DWORD size = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result =
            RegQueryValueExW(key, L"KXPUBAPPDATADIR", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (result == ERROR_SUCCESS && type == REG_SZ)
            return value;
        wchar_t expanded[MAX_PATH] = {};
        if (result == ERROR_SUCCESS && type == REG_EXPAND_SZ &&
            ExpandEnvironmentStringsW(value, expanded, MAX_PATH) - 1 < MAX_PATH)
            return expanded;
    }
    wchar_t common[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) == S_OK)
        return std::wstring(common) + L"\\Velmora";
    return std::wstring();
}

std::wstring Trimmed(const std::string& row, Field field)
{
    std::string text = row.substr(field.offset, field.length);
    text.erase(text.find_last_not_of(' ') + 1);
    return FromAnsi(text.data(), text.size());
}

unsigned long Counter(const std::string& bytes, std::size_t index)
{
    // "<!--" then the number, left-aligned in ten characters.
    return std::strtoul(bytes.substr(index * kCounterLength + 4, 10).c_str(), nullptr, 10);
}

bool IsRow(const std::string& row)
{
    for (const Literal& literal : kRowLiterals)
        if (row.compare(literal.offset, std::char_traits<char>::length(literal.text), literal.text) != 0)
            return false;
    return row.compare(0, 4, "<tr ") == 0;
}

[[noreturn]] void ThrowDamaged(const std::wstring& usage, const std::wstring& path, const std::wstring& why)
{
    ThrowUsage(usage, L"\"" + path + L"\" is not an event log of kxfbwfapi.dll, or a damaged one: " + why);
}

} // namespace

std::wstring EventLogPathOf(const std::wstring& program)
{
    const std::size_t slash = program.find_last_of(L"\\/");
    const std::wstring name = program.substr(slash == std::wstring::npos ? 0 : slash + 1);
    return SharedAppDataFolder() + L"\\ORKA\\Error Logs\\" + name.substr(0, name.find(L'.')) + L".html";
}

std::vector<EventLogRow> ReadEventLog(const std::wstring& usage, const std::wstring& path)
{
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        ThrowUsage(usage, L"there is no event log at \"" + path +
                              L"\": the library has logged nothing there (the registry setting "
                              L"ShowReleaseAsserts = 2 turns the log on).");
    const std::string bytes = ReadInputFile(usage, path);
    if (bytes.size() < kRowsStart || bytes.compare(0, 4, "<!--") != 0)
        ThrowDamaged(usage, path, L"it does not start with the log's counters.");
    const unsigned long count = Counter(bytes, 0);
    const unsigned long newest = Counter(bytes, 1);
    const unsigned long capacity = Counter(bytes, 2);
    if (capacity > 99999 || bytes.size() != kRowsStart + kRowLength * capacity + kFooterLength)
        ThrowDamaged(usage, path,
                     L"it is " + std::to_wstring(bytes.size()) + L" bytes long, where a log of " +
                         std::to_wstring(capacity) + L" rows has " +
                         std::to_wstring(kRowsStart + kRowLength * capacity + kFooterLength) + L".");
    if (count > capacity || newest > capacity || (count > 0 && newest == 0))
        ThrowDamaged(usage, path, L"its counters do not fit together.");
    std::vector<EventLogRow> rows;
    for (unsigned long i = 0; i < count; ++i) {
        // Back from the newest row, round the ring.
        const unsigned long index = (newest + capacity - 1 - i) % capacity;
        const std::string row = bytes.substr(kRowsStart + kRowLength * index, kRowLength);
        if (!IsRow(row))
            ThrowDamaged(usage, path, L"row " + std::to_wstring(index + 1) + L" is not laid out as a row.");
        EventLogRow entry{Trimmed(row, kTime),   std::nullopt,        Trimmed(row, kPriority),
                          Trimmed(row, kModule), Trimmed(row, kLine), Trimmed(row, kDescription)};
        entry.utc = LoggedTimeToUtc(entry.loggedTime);
        rows.push_back(std::move(entry));
    }
    return rows;
}

} // namespace fbwfctl
