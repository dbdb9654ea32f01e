#include "fbwfctl/output/Json.h"

#include <windows.h>

#include <cmath>
#include <cwchar>

#include "fbwfctl/binding/AnsiText.h"

namespace fbwfctl {

Json JsonString(const std::wstring& text)
{
    return ToUtf8(text);
}

Json JsonStrings(const std::vector<std::wstring>& texts)
{
    Json array = Json::array();
    for (const std::wstring& text : texts)
        array.push_back(ToUtf8(text));
    return array;
}

Json JsonDecimal(double value)
{
    return std::round(value * 100) / 100;
}

std::wstring UtcTimeText()
{
    SYSTEMTIME time;
    GetSystemTime(&time);
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
             time.wSecond);
    return text;
}

std::wstring JsonText(const Json& document, JsonLayout layout)
{
    // Text from the system (a file name, a description) may hold a lone
    // surrogate, which has no UTF-8 form; it is shown replaced, not refused.
    const std::string text =
        document.dump(layout == JsonLayout::Indented ? 2 : -1, ' ', false, Json::error_handler_t::replace) + "\n";
    return FromUtf8(text.data(), text.size()).value_or(std::wstring());
}

// apply's change records. Here, beside the rest of the JSON code, rather than
// in a file of their own: each file that builds JSON carries its own copy of
// much of the library's code.
namespace {

Json ChangeValueJson(ChangeValue kind, std::uint64_t value)
{
    if (kind == ChangeValue::Flag)
        return value != 0;
    if (kind == ChangeValue::Bytes)
        return value;
    return nullptr;
}

Json TextOrNullJson(const std::wstring& text)
{
    return text.empty() ? Json() : JsonString(text);
}

} // namespace

// Every record has every field, null where it concerns nothing, so that a
// script reads each one alike; the description is the sentence the text
// output shows, for a script to pass on to people.
Json ChangeJson(const Change& change)
{
    // Member by member through one call: a list of pairs costs the tool
    // more code.
    Json record = Json::object();
    const auto put = [&](const char* key, Json value) { record[std::string(key)] = std::move(value); };
    put("session", Json("next"));
    put("action", Json(change.action));
    put("setting", change.setting ? Json(change.setting) : Json());
    put("volume", TextOrNullJson(change.volume));
    put("path", TextOrNullJson(change.path));
    put("old", ChangeValueJson(change.kind, change.before));
    put("new", ChangeValueJson(change.kind, change.after));
    put("description", JsonString(change.description));
    return record;
}

Json ChangesJson(const std::vector<Change>& changes)
{
    Json records = Json::array();
    for (const Change& change : changes)
        records.push_back(ChangeJson(change));
    return records;
}

} // namespace fbwfctl
