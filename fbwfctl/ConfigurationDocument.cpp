/*
 * Reads a JSON configuration document into a DesiredConfig and writes a session's configuration
 * back out as such a document. ReadDocument strips a leading byte-order mark, parses the text,
 * refuses unknown fields and any format but 1, and then checks each field it finds for type, range
 * and text. Every refusal goes through Fail as a json::ParseError carrying the line of the
 * offending value, so the caller can name the place in the file. WriteDocument is the reverse: it
 * lists only protected volumes and gives the threshold in megabytes, refusing a byte count that
 * does not divide evenly.
 */
#include "ConfigurationDocument.h"

#include <cstring>

#include "AnsiText.h"
#include "Arguments.h"
#include "JsonReader.h"
#include "JsonWriter.h"
#include "ToolError.h"

namespace fbwfctl {

namespace {

// The only configurationFormat that ReadDocument accepts, and the one WriteDocument writes.
constexpr std::int64_t kFormat = 1;
// 1048576 bytes, for turning the write filter's reported threshold into the document's megabytes.
constexpr std::uint64_t kMegabyte = 1024 * 1024;

using json::Value;

// Each check in this file ends here: the thrown error carries the line of the JSON value at fault,
// and [[noreturn]] lets callers use a Fail as the end of a path.
[[noreturn]] void Fail(const Value& value, const std::wstring& message)
{
    throw json::ParseError(value.line, ToUtf8(message));
}

// Field names here are ASCII literals, so the conversion keeps them as written; a failed
// conversion would give just the two quotes.
std::wstring Quoted(const char* field)
{
    return L"\"" + FromUtf8(field, std::strlen(field)).value_or(std::wstring()) + L"\"";
}

// Host strings carry ANSI text: a name the code page lacks would name
// another volume or file.
std::wstring Text(const Value& value, const char* field)
{
    if (value.type != Value::Type::String)
        Fail(value, Quoted(field) + L" must be a string.");
    // The reader hands strings over as raw bytes; bytes that are not valid UTF-8 give no text and
    // are refused rather than replaced.
    const std::optional<std::wstring> text = FromUtf8(value.string.data(), value.string.size());
    if (!text)
        Fail(value, Quoted(field) + L" is not UTF-8 text.");
    // A NUL would end the name there, and another name would reach the
    // write filter.
    if (HoldsNul(*text))
        Fail(value, Quoted(field) + L": \"" + Printable(*text) + L"\" holds a NUL character.");
    if (!IsAnsiRepresentable(*text))
        Fail(value, Quoted(field) + L": \"" + *text + L"\" holds characters that the system code page cannot carry.");
    return *text;
}

// Only JSON true or false passes; 0, 1 or "true" are refused.
bool Flag(const Value& value, const char* field)
{
    if (value.type != Value::Type::Bool)
        Fail(value, Quoted(field) + L" must be true or false.");
    return value.boolean;
}

// The write filter takes 16 to 1024 MB on 32-bit systems.
constexpr std::int64_t kMinimumThreshold = 16;
constexpr std::int64_t kMaximumThreshold = 1024;

// Needs a number, whole, from 16 to 1024: 16.5 fails as not whole and 2048 fails the range, so the
// cast to 16 bits never loses a value.
std::uint16_t Megabytes(const Value& value, const char* field)
{
    if (value.type != Value::Type::Number || !value.whole || value.number < kMinimumThreshold ||
        value.number > kMaximumThreshold)
        Fail(value, Quoted(field) + L" must be a whole number from " + std::to_wstring(kMinimumThreshold) + L" to " +
                        std::to_wstring(kMaximumThreshold) + L", the write filter's range.");
    return static_cast<std::uint16_t>(value.number);
}

// Returns the value itself once it is known to be an array, so a caller can read its elements
// inline.
const Value& Array(const Value& value, const char* field)
{
    if (value.type != Value::Type::Array)
        Fail(value, Quoted(field) + L" must be a list.");
    return value;
}

// Refuses a member that is not among `known`: a misspelt field would
// otherwise be left out without a word.
void CheckFields(const Value& object, std::initializer_list<const char*> known)
{
    for (const auto& member : object.object) {
        bool found = false;
        for (const char* name : known)
            found = found || member.first == name;
        // The refusal names the first unknown member and points at its value's line.
        if (!found)
            Fail(member.second, L"unknown field " + Quoted(member.first.c_str()) + L".");
    }
}

// Each exclusion must be a non-empty string that PathProblem accepts as a file path, and each may
// appear once; the first bad item stops the read, and the kept paths stay in document order.
std::vector<std::wstring> Exclusions(const Value& list)
{
    std::vector<std::wstring> paths;
    for (const Value& item : Array(list, "exclusions").array) {
        std::wstring path = Text(item, "exclusions");
        const std::wstring problem = PathProblem(path, PathSource::File);
        if (path.empty() || !problem.empty())
            Fail(item, L"\"exclusions\": " + (path.empty() ? L"a path is empty." : problem));
        if (Holds(paths, path))
            Fail(item, L"\"exclusions\": " + Printable(path) + L" is listed twice.");
        paths.push_back(std::move(path));
    }
    return paths;
}

// Only a duplicate name is caught here; two different names for one volume are caught later, once
// names are matched to the machine's volumes.
std::vector<DesiredVolume> Volumes(const Value& list)
{
    std::vector<DesiredVolume> volumes;
    std::vector<std::wstring> names;
    for (const Value& item : Array(list, "volumes").array) {
        if (item.type != Value::Type::Object)
            Fail(item, L"each of \"volumes\" must be an object with \"volume\" and \"exclusions\".");
        CheckFields(item, {"volume", "exclusions"});
        if (!item.Has("volume"))
            Fail(item, L"\"volume\" is missing.");
        // The line of the "volume" value is kept so that later checks against the machine can
        // point to it.
        DesiredVolume volume{Text(item["volume"], "volume"), std::nullopt, item["volume"].line};
        if (volume.name.empty())
            Fail(item["volume"], L"\"volume\" is empty.");
        if (Holds(names, volume.name))
            Fail(item["volume"], L"\"volume\": " + Printable(volume.name) + L" is listed twice.");
        // A missing "exclusions" leaves the optional empty, which stays distinct from an explicit
        // empty list [].
        if (item.Has("exclusions"))
            volume.exclusions = Exclusions(item["exclusions"]);
        names.push_back(volume.name);
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

// compare(0, 3, …) is nonzero for input shorter than three bytes, so an empty or short document
// goes to the parser unchanged.
json::Value Parsed(const std::string& utf8)
{
    // A byte-order mark is what some Windows editors put first.
    return json::Parse(utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? utf8.substr(3) : utf8);
}

} // namespace

// Unknown fields are checked before configurationFormat, so a misspelt field is reported even when
// the format is also missing.
DesiredConfig ReadDocument(const std::string& utf8)
{
    const Value document = Parsed(utf8);
    if (document.type != Value::Type::Object)
        Fail(document, L"the document must be a JSON object.");
    CheckFields(document, {"configurationFormat", "filterEnabled", "cacheThresholdMB", "compression", "preallocation",
                           "volumes"});
    if (!document.Has("configurationFormat"))
        Fail(document, L"\"configurationFormat\" is missing: is this a document from \"fbwfctl export\"?");
    const Value& format = document["configurationFormat"];
    if (format.type != Value::Type::Number || !format.whole || format.number != kFormat)
        Fail(format, L"\"configurationFormat\" must be 1, the format this fbwfctl reads.");

    // A field is set only when the document holds it; each absent one keeps the value it has in a
    // default-made DesiredConfig.
    DesiredConfig desired;
    if (document.Has("filterEnabled"))
        desired.filterEnabled = Flag(document["filterEnabled"], "filterEnabled");
    if (document.Has("cacheThresholdMB"))
        desired.thresholdMegabytes = Megabytes(document["cacheThresholdMB"], "cacheThresholdMB");
    if (document.Has("compression"))
        desired.compression = Flag(document["compression"], "compression");
    if (document.Has("preallocation"))
        desired.preallocation = Flag(document["preallocation"], "preallocation");
    if (document.Has("volumes"))
        desired.volumes = Volumes(document["volumes"]);
    return desired;
}

std::wstring WriteDocument(const SessionConfig& session)
{
    const std::uint64_t threshold = session.settings.cacheThreshold;
    JsonWriter json;
    json.BeginObject().Key(L"configurationFormat").Number(kFormat);
    json.Key(L"filterEnabled").Bool(session.settings.filterEnabled);
    // The write filter takes the threshold in megabytes and reports bytes.
    json.Key(L"cacheThresholdMB");
    // For example, 268435456 bytes is written as 256, while 268435457 bytes throws, since the
    // document holds only whole megabytes.
    if (threshold % kMegabyte == 0)
        json.Number(threshold / kMegabyte);
    else
        throw ToolError(L"the write filter reports a cache threshold of " + std::to_wstring(threshold) +
                        L" bytes, which is not whole megabytes: a document cannot hold it.");
    json.Key(L"compression").Bool(session.settings.compression);
    json.Key(L"preallocation").Bool(session.settings.preallocation);
    json.Key(L"volumes").BeginArray();
    for (const VolumeConfig& volume : session.volumes) {
        // Unprotected volumes are left out, so any exclusions kept for them do not reach the
        // document.
        if (!volume.isProtected)
            continue;
        // The drive letter where one maps: other machines have C: too, but
        // not always the same device behind it.
        json.BeginObject().Key(L"volume").String(volume.volume.Shown());
        // A volume whose exclusions are unset is written with an empty list, so every written
        // volume has both fields.
        json.Key(L"exclusions").Strings(volume.exclusions.value_or(std::vector<std::wstring>())).EndObject();
    }
    json.EndArray().EndObject();
    return json.Text();
}

} // namespace fbwfctl
