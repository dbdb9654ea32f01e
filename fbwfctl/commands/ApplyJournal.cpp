/*
 * Keeps apply's journal: a heading line carrying a byte count, followed by a UTF-8 JSON body that
 * records the document, the start time, the state apply found and the changes it plans. Each write
 * goes to a ".new" file with write-through and a flush, then is moved over the journal, so the
 * file in place is whole, old or new. On reading, any mismatch of the count, failed parse, missing
 * field, bad text or unknown name throws JournalDamaged. The file's place is FBWFCTL_JOURNAL or a
 * default under the common application-data folder; the notices turn a journal left behind into
 * messages, and JournalSurvivesRestart checks whether the write filter would discard the file.
 */
#include "fbwfctl/commands/ApplyJournal.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/binding/CommonAppData.h"
#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/input/JsonDocument.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/ChangeJson.h"
#include "fbwfctl/output/Json.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

using kx::orka::osdep::UniqueKernelHandle;

// After the heading come the decimal byte count of the body and a newline; a body of 120 bytes
// gives this text, then "120", then "\n" and the body.
constexpr char kHeading[] = "fbwfctl apply journal, bytes after this line: ";

std::wstring DefaultPlace()
{
    // With no known folder and no FBWFCTL_JOURNAL, every journal operation fails with this
    // ToolError.
    const std::optional<std::wstring> common = CommonAppDataFolder();
    if (!common)
        throw ToolError(L"the common application-data folder, where apply keeps its journal, is not known; name the "
                        L"journal's file with FBWFCTL_JOURNAL.");
    return *common + L"\\Velmora\\fbwfctl\\apply-journal.json";
}

// The default folder is made on first use; a place FBWFCTL_JOURNAL names
// is the user's to make.
void MakeDefaultFolder()
{
    std::wstring folder = DefaultPlace();
    // Removes the file name and leaves the journal's own folder; the next line makes that folder's
    // parent first, since CreateDirectoryW makes one level only.
    folder.erase(folder.rfind(L'\\'));
    // Failures, including folders that already exist, are ignored here; a folder that could not be
    // made shows up later as WriteWhole's error.
    CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

bool NamedByEnvironment()
{
    // With no buffer, the call returns the size the value needs, and returns zero when the
    // variable is not set.
    return GetEnvironmentVariableW(L"FBWFCTL_JOURNAL", nullptr, 0) > 0;
}

// A text of the journal; one that is not UTF-8 makes the journal damaged.
std::wstring Wide(const Json& text)
{
    const std::string utf8 = text.get<std::string>();
    const std::optional<std::wstring> wide = FromUtf8(utf8.data(), utf8.size());
    // The runtime_error reaches ReadJournal's catch, which reports the journal as damaged.
    if (!wide)
        throw std::runtime_error("a text that is not UTF-8");
    return *wide;
}

Json SessionJson(const SessionConfig& session)
{
    Json volumes = Json::array();
    for (const VolumeConfig& volume : session.volumes)
        volumes.push_back({{"volume", JsonString(volume.volume.Argument())},
                           {"protected", volume.isProtected},
                           {"exclusions", volume.exclusions ? JsonStrings(*volume.exclusions) : Json()}});
    const GlobalSettings& settings = session.settings;
    return {{"filterEnabled", settings.filterEnabled},
            {"cacheThresholdBytes", settings.cacheThreshold},
            {"compression", settings.compression},
            {"preallocation", settings.preallocation},
            {"volumes", volumes}};
}

SessionConfig SessionFrom(const Json& json, const VolumeMap& map)
{
    SessionConfig session;
    // Fields are in the order GlobalSettings takes them, the same order SessionJson writes; a
    // missing key makes `at` throw.
    session.settings = {json.at("filterEnabled").get<bool>(), json.at("cacheThresholdBytes").get<std::uint64_t>(),
                        json.at("compression").get<bool>(), json.at("preallocation").get<bool>()};
    for (const Json& volume : json.at("volumes")) {
        // The volume is identified again from the argument text that SessionJson wrote.
        VolumeConfig config{map.Identify(Wide(volume.at("volume"))), volume.at("protected").get<bool>(), {}};
        if (!volume.at("exclusions").is_null()) {
            config.exclusions.emplace();
            for (const Json& path : volume.at("exclusions"))
                config.exclusions->push_back(Wide(path));
        }
        session.volumes.push_back(std::move(config));
    }
    return session;
}

// The records name their action and setting by texts the tool holds.
const char* Interned(const std::string& name)
{
    // Change holds `const char*` names, so a name read from the file is replaced by the tool's own
    // string of static lifetime; a name not listed throws, which marks the journal damaged.
    static const char* const names[] = {"set",
                                        "protect",
                                        "unprotect",
                                        "unprotectAndDropExclusions",
                                        "addExclusion",
                                        "removeExclusion",
                                        "readNextSession",
                                        "filterEnabled",
                                        "cacheThresholdBytes",
                                        "compression",
                                        "preallocation"};
    for (const char* known : names)
        if (name == known)
            return known;
    throw std::runtime_error("unknown name " + name);
}

std::uint64_t ValueFrom(const Json& value)
{
    // A flag gives 0 or 1, null gives 0, and any other value is read as an unsigned number.
    return value.is_boolean() ? value.get<bool>() : value.is_null() ? 0 : value.get<std::uint64_t>();
}

Change ChangeFrom(const Json& json)
{
    const Json& old = json.at("old");
    // The kind is recovered from the JSON type of "old": null means None, a boolean means Flag,
    // and anything else means Bytes.
    const ChangeValue kind = old.is_null()      ? ChangeValue::None
                             : old.is_boolean() ? ChangeValue::Flag
                                                : ChangeValue::Bytes;
    return {Wide(json.at("description")),
            Interned(json.at("action").get<std::string>()),
            json.at("setting").is_null() ? nullptr : Interned(json.at("setting").get<std::string>()),
            json.at("volume").is_null() ? std::wstring() : Wide(json.at("volume")),
            json.at("path").is_null() ? std::wstring() : Wide(json.at("path")),
            kind,
            ValueFrom(old),
            ValueFrom(json.at("new"))};
}

std::string JournalText(const JournalEntry& entry)
{
    const std::string body = ToUtf8(JsonText({{"document", JsonString(entry.document)},
                                              {"started", JsonString(entry.started)},
                                              {"filterOnNow", entry.found.filterOnNow},
                                              {"nextSession", SessionJson(entry.found.next)},
                                              {"planned", ChangesJson(entry.planned)}}));
    // The count is the UTF-8 body's size in bytes, which Body checks against what it reads.
    return kHeading + std::to_string(body.size()) + "\n" + body;
}

std::optional<std::string> ReadWhole(const std::wstring& place)
{
    const UniqueKernelHandle file(CreateFileW(place.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        // A missing file or folder means there is no journal; any other failure to open is
        // reported as damage.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw JournalDamaged(L"apply's journal " + place + L" cannot be read: " + SystemErrorText(error));
    }
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    // Reading stops at end of file, where `read` is 0, or when ReadFile fails.
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

// The body after the heading, when the heading's length matches it.
std::optional<std::string> Body(const std::string& text)
{
    const std::size_t headingLength = std::strlen(kHeading);
    // Example: "…: 5\nabcde" has its newline after the count; the body "abcde" has 5 bytes, so it
    // is accepted, while a body cut to "abc" is not.
    const std::size_t lineEnd = text.find('\n');
    if (text.compare(0, headingLength, kHeading) != 0 || lineEnd == std::string::npos)
        return std::nullopt;
    const std::string length = text.substr(headingLength, lineEnd - headingLength);
    std::string body = text.substr(lineEnd + 1);
    // A body that is cut short or has extra bytes fails to match the count and gives nothing.
    return length == std::to_string(body.size()) ? std::optional<std::string>(std::move(body)) : std::nullopt;
}

JournalEntry EntryFrom(const Json& json, const VolumeMap& map)
{
    JournalEntry entry;
    entry.document = Wide(json.at("document"));
    entry.started = Wide(json.at("started"));
    entry.found.filterOnNow = json.at("filterOnNow").get<bool>();
    entry.found.next = SessionFrom(json.at("nextSession"), map);
    for (const Json& change : json.at("planned"))
        entry.planned.push_back(ChangeFrom(change));
    return entry;
}

void WriteWhole(const std::wstring& place, const std::string& text)
{
    // CREATE_ALWAYS empties any earlier ".new" file; write-through together with the flush puts
    // the bytes on disk before the move.
    const UniqueKernelHandle file(CreateFileW(place.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file.Get()))
        throw ToolError(L"apply cannot write its journal " + place + L" (" + SystemErrorText(GetLastError()) +
                        L"), so it changes nothing: a cut-off apply would leave no trace. Name a writable file "
                        L"with FBWFCTL_JOURNAL.");
}

} // namespace

std::wstring JournalPlace()
{
    // Read whole whatever its length: a place cut short, or the default in
    // its stead, would be another file than the one named.
    const DWORD needed = GetEnvironmentVariableW(L"FBWFCTL_JOURNAL", nullptr, 0);
    // Zero means the variable is not set, so the default place is used.
    if (needed == 0)
        return DefaultPlace();
    std::wstring named(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"FBWFCTL_JOURNAL", &named[0], needed);
    // A value that grew between the two calls returns the size needed, not a length; the place is
    // then left empty rather than cut short.
    named.resize(length < needed ? length : 0);
    return named;
}

bool JournalExists()
{
    // Checks only that something exists at the place, not that it can be read.
    return GetFileAttributesW(JournalPlace().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<JournalEntry> ReadJournal(const VolumeMap& map)
{
    const std::wstring place = JournalPlace();
    const std::optional<std::string> text = ReadWhole(place);
    if (!text)
        return std::nullopt;
    const std::optional<std::string> body = Body(*text);
    // A body of nothing, or any exception while parsing or reading fields, ends in the
    // JournalDamaged below.
    try {
        if (body)
            return EntryFrom(json::Parse(*body).root, map);
    } catch (const std::exception&) {
    }
    throw JournalDamaged(L"apply's journal " + place +
                         L" is damaged (a torn write): what that apply found is not known. Compare \"fbwfctl "
                         L"export\" with the document it applied, put right what differs, then delete the file.");
}

void WriteJournal(const JournalEntry& entry)
{
    // Only the default place gets its folder made.
    if (!NamedByEnvironment())
        MakeDefaultFolder();
    const std::wstring place = JournalPlace();
    // Writing beside the journal and then renaming it over the journal means that a torn write
    // damages only the ".new" file.
    const std::wstring fresh = place + L".new";
    WriteWhole(fresh, JournalText(entry));
    if (!MoveFileExW(fresh.c_str(), place.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw ToolError(L"apply cannot put its journal in place at " + place + L" (" + SystemErrorText(GetLastError()) +
                        L"), so it changes nothing.");
}

void RemoveJournal()
{
    const std::wstring place = JournalPlace();
    // A journal that is already gone counts as removed.
    if (!DeleteFileW(place.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        throw ToolError(L"apply's journal " + place + L" cannot be removed (" + SystemErrorText(GetLastError()) +
                        L"); delete it, since the machine is as the last apply left it.");
}

std::wstring CutOffNotice()
{
    try {
        if (!JournalExists())
            return {};
        const std::optional<JournalEntry> entry = ReadJournal(VolumeMap());
        if (!entry)
            return {};
        return L"fbwfctl: an apply of " + entry->document + L" started " + entry->started +
               L" was cut off before it ended: the next session may hold part of that document. Run \"fbwfctl "
               L"recover\" to put the machine back as that apply found it, or apply the document again. (Journal: " +
               JournalPlace() + L")\n";
    } catch (const ToolError& failure) {
        // A ToolError raised while finding or reading the journal becomes a notice instead of
        // stopping the command.
        return L"fbwfctl: an apply may have been cut off: " + failure.Message() + L"\n";
    }
}

std::wstring CutOffSummary()
{
    try {
        if (!JournalExists())
            return {};
        const std::optional<JournalEntry> entry = ReadJournal(VolumeMap());
        return entry ? L"an apply of " + entry->document + L" started " + entry->started +
                           L" was cut off: run fbwfctl recover"
                     : std::wstring();
    } catch (const ToolError&) {
        return L"a damaged apply journal at " + JournalPlace() + L": an apply may have been cut off";
    }
}

namespace {

// Whether `path` (without its drive) lies below the exclusion `excluded`.
bool Below(const std::wstring& path, const std::wstring& excluded)
{
    const std::wstring key = NameKey(path), prefix = NameKey(excluded);
    // Example: exclusion "\Data" covers "\Data" and "\Data\j.json", but not "\Database\j.json"; an
    // exclusion that ends in a backslash, such as the root "\", covers everything that starts with
    // it.
    return key.compare(0, prefix.size(), prefix) == 0 &&
           (key.size() == prefix.size() || key[prefix.size()] == L'\\' || prefix.back() == L'\\');
}

} // namespace

bool JournalSurvivesRestart(FbwfApi& api, const VolumeMap& map)
{
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(JournalPlace().c_str(), MAX_PATH, full, nullptr);
    // On failure GetFullPathNameW returns 0, and for a path too long it returns the size needed;
    // in both cases the place is empty and is treated as surviving.
    const std::wstring place(full, length < MAX_PATH ? length : 0);
    // The first two characters are taken as the drive, for example "C:"; when Resolve finds no
    // volume, the file is treated as surviving.
    const std::optional<Volume> volume = place.size() > 2 ? map.Resolve(place.substr(0, 2)) : std::nullopt;
    // With the filter off in this session, a restart discards nothing.
    if (!volume || !api.GetGlobalSettings(Session::Current).filterEnabled)
        return true;
    // The result depends only on the first protected volume that matches: true if an exclusion
    // covers the file, otherwise false; a volume that is not protected gives true.
    for (const std::wstring& name : api.GetProtectedVolumes(Session::Current)) {
        if (!SameVolume(map.Identify(name), *volume))
            continue;
        for (const std::wstring& excluded : api.GetExclusions(Session::Current, name))
            if (Below(place.substr(2), excluded))
                return true;
        return false;
    }
    return true;
}

} // namespace fbwfctl
