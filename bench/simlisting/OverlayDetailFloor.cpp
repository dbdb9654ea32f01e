// The floor of "fbwfctl overlaydetail --json": the same three calls of the
// library (the current session's settings, the cache's memory use, the
// cached files) and the simulator's one call for its read-only marks, the
// machine's drive letters read once, the files ordered by one sort key each
// as the tool orders them, and the same JSON document on standard output,
// written as UTF-8 in one go. Nothing else: no command line, no tables, no
// progress.
//
//   overlaydetail_floor.exe
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FbwfSimControl.h"

#include "hostclient/AnsiText.h"
#include "hostclient/HostNumberArray.h"
#include "hostclient/HostRuntime.h"
#include "hostclient/HostString.h"
#include "hostclient/HostStringArray.h"

namespace {

// Returns the folder of the running executable with its trailing backslash kept, so file names can
// be appended directly.
std::wstring BinFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Casts an export to the given function type. The result is null when the module does not export
// the name.
template <class Fn>
Fn Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// `volume` is the name the library reports for the volume. `shown` is the drive letter that name
// maps to, or the same name when no letter matches.
struct File {
    std::wstring volume, path;
    std::uint64_t size, openHandles;
    std::wstring shown;
};

// Each drive's device name, for the letter a volume is shown by.
std::map<std::wstring, std::wstring> DriveLetters()
{
    std::map<std::wstring, std::wstring> letters;
    // Bit i of the mask stands for drive letter 'A' + i.
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        const wchar_t letter[] = {static_cast<wchar_t>(L'A' + i), L':', L'\0'};
        wchar_t device[MAX_PATH];
        // The map is keyed by the first device name the letter maps to, so a volume name from the
        // library finds its letter with one lookup. Letters whose query fails are left out.
        if (QueryDosDeviceW(letter, device, MAX_PATH))
            letters.emplace(device, letter);
    }
    return letters;
}

// The cached files the simulator marks read-only, as pairs of names.
std::set<std::pair<std::wstring, std::wstring>> ReadOnlyMarks()
{
    std::set<std::pair<std::wstring, std::wstring>> marks;
    // The lookup only searches modules already loaded in this process. When fbwflib.dll is not
    // loaded or lacks the export, the set stays empty and every file is written as not read-only.
    const auto get =
        Bind<decltype(&FbwfSim_GetReadOnlyFiles)>(GetModuleHandleW(L"fbwflib.dll"), "FbwfSim_GetReadOnlyFiles");
    std::uint32_t size = 0;
    // The first call, with no buffer, asks for the size in bytes, and only ERROR_MORE_DATA goes
    // on. The second call must then return 0.
    if (!get || get(nullptr, &size) != ERROR_MORE_DATA)
        return marks;
    std::vector<wchar_t> names(size / sizeof(wchar_t));
    if (get(names.data(), &size) != 0)
        return marks;
    // The buffer holds pairs of null-terminated strings, volume then path, one after another. Each
    // pass of the loop consumes one pair.
    for (const wchar_t* name = names.data(); name < names.data() + names.size();) {
        const std::wstring volume = name;
        name += volume.size() + 1;
        const std::wstring path = name;
        name += path.size() + 1;
        marks.emplace(volume, path);
    }
    return marks;
}

// A number as the JSON library writes a double: the fewest digits that read
// back as the same value, and a fraction always shown.
std::wstring DecimalText(double value)
{
    wchar_t text[40];
    // Tries precisions from 1 upward and keeps the first whose text reads back equal, so 37.5
    // stops at three digits. Seventeen digits always round-trip a double.
    for (int digits = 1; digits <= 17; ++digits) {
        swprintf(text, 40, L"%.*g", digits, value);
        if (std::wcstod(text, nullptr) == value)
            break;
    }
    std::wstring decimal = text;
    // A whole number gets ".0", so 50 is written "50.0", while "37.5" or an exponent form stays as
    // it is.
    if (decimal.find_first_of(L".e") == std::wstring::npos)
        decimal += L".0";
    return decimal;
}

void AppendSortKey(std::string& key, const std::wstring& name)
{
    // The first call returns the key's size in bytes. The second writes the key after what the
    // string already holds, so a second name's key follows the first. Ignoring case makes "c:" and
    // "C:" sort alike.
    const int bytes = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(), -1, nullptr, 0);
    const std::size_t at = key.size();
    key.resize(at + static_cast<std::size_t>(bytes));
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(), -1,
                 reinterpret_cast<wchar_t*>(&key[at]), bytes);
}

// Quotes, backslashes and the named control characters are escaped. Other characters, non-ASCII
// ones included, are copied as they are and only become UTF-8 when the document is written.
void AppendString(std::wstring& json, const std::wstring& value)
{
    json += L'"';
    for (const wchar_t c : value) {
        switch (c) {
        case L'"': json += L"\\\""; break;
        case L'\\': json += L"\\\\"; break;
        case L'\b': json += L"\\b"; break;
        case L'\f': json += L"\\f"; break;
        case L'\n': json += L"\\n"; break;
        case L'\r': json += L"\\r"; break;
        case L'\t': json += L"\\t"; break;
        default:
            if (c < 0x20) {
                wchar_t code[8];
                swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(c));
                json += code;
            } else {
                json += c;
            }
        }
    }
    json += L'"';
}

} // namespace

int main()
{
    const std::wstring bin = BinFolder();
    const hostclient::HostRuntime runtime(bin);
    // The program exits with code 3 when the library cannot be loaded, and with 1 when any of its
    // three calls fails.
    HMODULE library = LoadLibraryW((bin + L"kxfbwfapi.dll").c_str());
    if (!library)
        return 3;
    // Hands the host runtime's module to the library before any of its other functions is called.
    Bind<decltype(&SetVARAModule)>(library, "SetVARAModule")(runtime.Module());
    const auto getGlobal = Bind<KxFbwfGetGlobalInfomationFn>(library, "kx_fbwf_getGlobalInfomation");
    const auto getUsage = Bind<KxFbwfGetCacheUsageFn>(library, "kx_fbwf_getCacheUsage");
    const auto getEntries = Bind<KxFbwfGetEntriesInCacheFn>(library, "kx_fbwf_getEntriesInCache");

    const hostclient::HostString error(runtime);
    const KxHostBool current = 1;
    KxHostBool enabled = 0, compression = 0, preallocation = 0;
    std::uint64_t threshold = 0, directory = 0, data = 0;
    std::int32_t count = 0;
    const hostclient::HostStringArray volumes(runtime), names(runtime);
    const hostclient::HostNumberArray sizes(runtime), handles(runtime);
    // The calls run in order and stop at the first nonzero result, so a failure writes nothing to
    // standard output.
    if (getGlobal(&current, &enabled, &threshold, &compression, &preallocation, error.Get()) != 0 ||
        getUsage(&directory, &data, error.Get()) != 0 ||
        getEntries(&count, volumes.Get(), names.Get(), sizes.Get(), handles.Get(), error.Get()) != 0)
        return 1;

    const std::set<std::pair<std::wstring, std::wstring>> readOnly = ReadOnlyMarks();
    const std::map<std::wstring, std::wstring> letters = DriveLetters();
    std::vector<File> files;
    files.reserve(static_cast<std::size_t>(count));
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // File i takes the i-th entry of each of the four parallel arrays the library filled.
        files.push_back({volumes.Utf16At(i), names.Utf16At(i), sizes.At(i), handles.At(i), {}});
        const auto letter = letters.find(files.back().volume);
        files.back().shown = letter == letters.end() ? files.back().volume : letter->second;
        std::string key;
        // The key is the displayed volume's sort key followed by the path's. Files therefore group
        // by volume first and then by path, in the user's locale order.
        AppendSortKey(key, files.back().shown);
        AppendSortKey(key, files.back().path);
        // The index travels with the key. Sorting the pairs then orders equal keys by original
        // position, and the output finds each file through its index.
        keys.emplace_back(std::move(key), static_cast<std::size_t>(i));
    }
    std::sort(keys.begin(), keys.end());

    const std::uint64_t inUse = directory + data;
    std::wstring json = L"{\n  \"ok\": true,\n  \"filterEnabled\": " + std::wstring(enabled ? L"true" : L"false") +
                        L",\n  \"memoryUsage\": {\n    \"directoryStructureBytes\": " + std::to_wstring(directory) +
                        L",\n    \"fileDataBytes\": " + std::to_wstring(data) + L",\n    \"inUseBytes\": " +
                        std::to_wstring(inUse) + L",\n    \"cacheThresholdBytes\": " + std::to_wstring(threshold) +
                        L",\n    \"percentOfThreshold\": ";
    // With no threshold the percentage is null, which avoids a division by zero.
    if (threshold == 0)
        json += L"null";
    else
        json +=
            DecimalText(std::round(100.0 * static_cast<double>(inUse) / static_cast<double>(threshold) * 100) / 100);
    json += L"\n  },\n  \"fileCount\": " + std::to_wstring(count) + L",\n  \"files\": [";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const File& file = files[keys[i].second];
        // Each object after the first is preceded by a comma.
        json += i == 0 ? L"\n    {\n      \"volume\": " : L",\n    {\n      \"volume\": ";
        AppendString(json, file.shown);
        json += L",\n      \"filterName\": ";
        AppendString(json, file.volume);
        json += L",\n      \"path\": ";
        AppendString(json, file.path);
        json += L",\n      \"sizeBytes\": " + std::to_wstring(file.size) + L",\n      \"openHandles\": " +
                std::to_wstring(file.openHandles) + L",\n      \"readOnly\": " +
                (readOnly.count({file.volume, file.path}) ? L"true" : L"false") + L"\n    }";
    }
    // An empty list closes as "[]" on the same line.
    json += keys.empty() ? L"]\n}\n" : L"\n  ]\n}\n";

    // A first call sizes the UTF-8 output, and the second converts into a buffer of exactly that
    // size.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, json.data(), static_cast<int>(json.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, json.data(), static_cast<int>(json.size()), &utf8[0], bytes, nullptr, nullptr);
    DWORD written = 0;
    // The whole document goes to standard output in a single write.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    return 0;
}
