// The WQL the namespace answers: SELECT * (or a list of properties, which
// answers whole objects) FROM a class, with an optional WHERE of equalities
// joined by AND, such as CurrentSession = FALSE AND DriveLetter = 'C:'.
// Keywords and names in any case, spaces where a reader would put them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "WbemObject.h"

namespace uwfsim {

struct Condition {
    std::wstring property;
    std::wstring value; // without quotes
    bool quoted;
};

struct Query {
    std::wstring className;
    std::vector<Condition> conditions;
};

// Nothing for a query outside that language.
std::optional<Query> ParseQuery(const std::wstring& text);

// Whether the object meets every condition; a condition on a property the
// class lacks meets none.
bool Matches(const Query& query, WbemObject& object);

} // namespace uwfsim
