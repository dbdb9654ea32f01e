#include "fbwfctl/output/ChangeJson.h"

namespace fbwfctl {

namespace {

Json ValueJson(ChangeValue kind, std::uint64_t value)
{
    if (kind == ChangeValue::Flag)
        return value != 0;
    if (kind == ChangeValue::Bytes)
        return value;
    return nullptr;
}

Json TextOrNull(const std::wstring& text)
{
    return text.empty() ? Json() : JsonString(text);
}

} // namespace

// Every record has every field, null where it concerns nothing, so that a
// script reads each one alike; the description is the sentence the text
// output shows, for a script to pass on to people.
Json ChangeJson(const Change& change)
{
    return {{"session", "next"},
            {"action", change.action},
            {"setting", change.setting ? Json(change.setting) : Json()},
            {"volume", TextOrNull(change.volume)},
            {"path", TextOrNull(change.path)},
            {"old", ValueJson(change.kind, change.before)},
            {"new", ValueJson(change.kind, change.after)},
            {"description", JsonString(change.description)}};
}

Json ChangesJson(const std::vector<Change>& changes)
{
    Json records = Json::array();
    for (const Change& change : changes)
        records.push_back(ChangeJson(change));
    return records;
}

} // namespace fbwfctl
