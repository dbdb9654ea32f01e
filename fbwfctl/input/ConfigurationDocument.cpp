#include "fbwfctl/input/ConfigurationDocument.h"

#include <cstring>

#include "common/Megabyte.h"
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/input/InputFile.h"
#include "fbwfctl/input/JsonDocument.h"
#include "fbwfctl/model/ArgumentText.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ThresholdRange.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

namespace {

constexpr std::int64_t kFormat = 1;
using kx::common::kMegabyte;

// A value of the document with where it is, so that a fault can name its
// place (a JSON Pointer) and its line.
struct Value {
    const json::Document& document;
    const Json& json;
    std::string pointer;

    Value Member(const std::string& key) const { return {document, json.at(key), json::PointerTo(pointer, key)}; }
    Value Element(std::size_t index) const { return {document, json.at(index), json::PointerTo(pointer, index)}; }
    bool Has(const char* key) const { return json.contains(key); }
};

[[noreturn]] void Fail(const Value& value, const std::wstring& message)
{
    throw json::ParseError(value.document.LineOf(value.pointer), ToUtf8(message), value.pointer);
}

std::wstring Quoted(const std::string& field)
{
    // Shown as JSON would write it, so that a control character or a NUL in
    // a key is seen rather than cutting the name short.
    const std::string shown = Json(field).dump(-1, ' ', false, Json::error_handler_t::replace);
    return FromUtf8(shown.data(), shown.size()).value_or(std::wstring());
}

// Host strings carry ANSI text: a name the code page lacks would name
// another volume or file.
std::wstring Text(const Value& value, const char* field)
{
    if (!value.json.is_string())
        Fail(value, Quoted(field) + L" must be a string.");
    const std::string& utf8 = value.json.get_ref<const std::string&>();
    const std::optional<std::wstring> text = FromUtf8(utf8.data(), utf8.size());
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

bool Flag(const Value& value, const char* field)
{
    if (!value.json.is_boolean())
        Fail(value, Quoted(field) + L" must be true or false.");
    return value.json.get<bool>();
}

std::uint16_t Megabytes(const Value& value, const char* field, const ThresholdRange& range)
{
    if (!value.json.is_number_integer() || !range.Contains(value.json.get<std::int64_t>()))
        Fail(value, Quoted(field) + L" must be a whole number from " + std::to_wstring(range.minimumMegabytes) +
                        L" to " + std::to_wstring(range.maximumMegabytes) + L", the write filter's range.");
    return value.json.get<std::uint16_t>();
}

const Value& Array(const Value& value, const char* field)
{
    if (!value.json.is_array())
        Fail(value, Quoted(field) + L" must be a list.");
    return value;
}

// Refuses a member that is not among `known`: a misspelt field would
// otherwise be left out without a word.
void CheckFields(const Value& object, std::initializer_list<const char*> known)
{
    for (const auto& member : object.json.items()) {
        bool found = false;
        for (const char* name : known)
            found = found || member.key() == name;
        if (!found)
            Fail(object.Member(member.key()), L"unknown field " + Quoted(member.key()) + L".");
    }
}

std::vector<std::wstring> Exclusions(const Value& list)
{
    std::vector<std::wstring> paths;
    NameSet listed;
    for (std::size_t i = 0; i < Array(list, "exclusions").json.size(); ++i) {
        const Value item = list.Element(i);
        std::wstring path = Text(item, "exclusions");
        // A path in another form than \Logs (Logs, C:\Logs) is taken as
        // written, with a warning: export writes what a program added so.
        const std::wstring problem = ForbiddenInPath(path);
        if (path.empty() || !problem.empty())
            Fail(item, L"\"exclusions\": " + (path.empty() ? L"a path is empty." : problem));
        if (!listed.Add(path))
            Fail(item, L"\"exclusions\": " + Printable(path) + L" is listed twice.");
        paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<DesiredVolume> Volumes(const Value& list)
{
    std::vector<DesiredVolume> volumes;
    NameSet names;
    for (std::size_t i = 0; i < Array(list, "volumes").json.size(); ++i) {
        const Value item = list.Element(i);
        if (!item.json.is_object())
            Fail(item, L"each of \"volumes\" must be an object with \"volume\" and \"exclusions\".");
        CheckFields(item, {"volume", "exclusions"});
        if (!item.Has("volume"))
            Fail(item, L"\"volume\" is missing.");
        const Value name = item.Member("volume");
        DesiredVolume volume{Text(name, "volume"), std::nullopt, name.document.LineOf(name.pointer)};
        if (volume.name.empty())
            Fail(item.Member("volume"), L"\"volume\" is empty.");
        if (!names.Add(volume.name))
            Fail(item.Member("volume"), L"\"volume\": " + Printable(volume.name) + L" is listed twice.");
        if (item.Has("exclusions"))
            volume.exclusions = Exclusions(item.Member("exclusions"));
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

json::Document Parsed(const std::string& utf8)
{
    // A byte-order mark is what some Windows editors put first.
    return json::Parse(utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? utf8.substr(3) : utf8);
}

} // namespace

DesiredConfig ReadDocument(const std::string& utf8, const ThresholdRange& thresholds)
{
    const json::Document parsed = Parsed(utf8);
    const Value document{parsed, parsed.root, std::string()};
    if (!document.json.is_object())
        Fail(document, L"the document must be a JSON object.");
    CheckFields(document, {"configurationFormat", "filterEnabled", "cacheThresholdMB", "compression", "preallocation",
                           "volumes"});
    if (!document.Has("configurationFormat"))
        Fail(document, L"\"configurationFormat\" is missing: is this a document from \"fbwfctl export\"?");
    const Value format = document.Member("configurationFormat");
    if (!format.json.is_number_integer() || format.json.get<std::int64_t>() != kFormat)
        Fail(format, L"\"configurationFormat\" must be 1, the format this fbwfctl reads.");

    DesiredConfig desired;
    if (document.Has("filterEnabled"))
        desired.filterEnabled = Flag(document.Member("filterEnabled"), "filterEnabled");
    if (document.Has("cacheThresholdMB"))
        desired.thresholdMegabytes = Megabytes(document.Member("cacheThresholdMB"), "cacheThresholdMB", thresholds);
    if (document.Has("compression"))
        desired.compression = Flag(document.Member("compression"), "compression");
    if (document.Has("preallocation"))
        desired.preallocation = Flag(document.Member("preallocation"), "preallocation");
    if (document.Has("volumes"))
        desired.volumes = Volumes(document.Member("volumes"));
    return desired;
}

std::wstring DocumentName(const std::wstring& path)
{
    return path == L"-" ? L"standard input" : path;
}

DesiredConfig ReadDocumentFile(const std::wstring& usage, const std::wstring& path, const ThresholdRange& thresholds)
{
    try {
        return ReadDocument(path == L"-" ? ReadStandardInput(usage) : ReadInputFile(usage, path), thresholds);
    } catch (const json::ParseError& mistake) {
        const std::string& problem = mistake.Problem();
        const std::string& pointer = mistake.Pointer();
        ThrowUsage(
            usage,
            DocumentName(path) + L" line " + std::to_wstring(mistake.Line()) +
                (pointer.empty() ? L"" : L", " + Printable(FromUtf8(pointer.data(), pointer.size()).value_or(L""))) +
                L": " + Printable(FromUtf8(problem.data(), problem.size()).value_or(std::wstring())));
    }
}

std::wstring WriteDocument(const SessionConfig& session)
{
    const std::uint64_t threshold = session.settings.cacheThreshold;
    // The write filter takes the threshold in megabytes and reports bytes.
    if (threshold % kMegabyte != 0)
        throw ToolError(L"the write filter reports a cache threshold of " + std::to_wstring(threshold) +
                        L" bytes, which is not whole megabytes: a document cannot hold it.");
    Json volumes = Json::array();
    for (const VolumeConfig& volume : session.volumes) {
        if (!volume.isProtected)
            continue;
        // The drive letter where one maps: other machines have C: too, but
        // not always the same device behind it.
        Json entry = {{"volume", JsonString(volume.volume.Shown())}};
        // A volume the write filter would not answer for keeps its unknown
        // exclusions: left out, apply leaves them as they are.
        if (volume.exclusions)
            entry["exclusions"] = JsonStrings(*volume.exclusions);
        volumes.push_back(std::move(entry));
    }
    const Json document = {{"configurationFormat", kFormat},
                           {"filterEnabled", session.settings.filterEnabled},
                           {"cacheThresholdMB", threshold / kMegabyte},
                           {"compression", session.settings.compression},
                           {"preallocation", session.settings.preallocation},
                           {"volumes", volumes}};
    return JsonText(document);
}

} // namespace fbwfctl
