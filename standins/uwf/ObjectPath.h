// WMI object paths: the relative path an object answers for __RELPATH
// (Class.Key=Value,... with its keys in name order, string values quoted
// and escaped), and the parsing of a path a client hands back, with or
// without its \\server\namespace: prefix.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <optional>
#include <string>
#include <vector>

#include "Variant.h"

namespace uwfsim {

struct KeyValue {
    std::wstring name;  // empty in the form Class="value"
    std::wstring value; // without quotes and escapes
    bool quoted;
};

struct ObjectPath {
    std::wstring className;
    std::vector<KeyValue> keys;
    bool singleton = false; // Class=@
};

// Nothing for a path that is not one.
std::optional<ObjectPath> ParseObjectPath(const std::wstring& path);

// A key's value as a path writes it.
std::wstring FormatKeyValue(const Variant& value, CIMTYPE type);

// Whether a key of the path names this value.
bool KeyMatches(const KeyValue& given, const Variant& value, CIMTYPE type);

} // namespace uwfsim
