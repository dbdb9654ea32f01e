/*
 * Parses WMI object paths into a class name and keys, and formats and compares single key values
 * against property values. ParseObjectPath drops any namespace prefix through ClassStart, then
 * reads the class name up to '.' or '='. After '=' it takes either @ or one unnamed key; after '.'
 * it takes a comma-separated list of Name=value keys, each read by ReadKey, which unescapes quoted
 * values with ReadQuoted. KeyMatches serves paths and query conditions alike, and uses the
 * property's CIM type to decide whether a key given as text names a stored value.
 */
#include "ObjectPath.h"

#include "Schema.h"

namespace uwfsim {

namespace {

// Reads a quoted value from `at` (on its opening quote) to past its closing
// one; false when it never closes.
bool ReadQuoted(const std::wstring& path, std::size_t& at, std::wstring& value)
{
    for (++at; at < path.size(); ++at) {
        const wchar_t c = path[at];
        if (c == L'"') {
            ++at;
            return true;
        }
        if (c == L'\\' && at + 1 < path.size())
            ++at;
        value += path[at];
    }
    return false;
}

// Where the namespace prefix ends: after its colon; 0 when there is none. A
// path from a server (\\server\namespace: or //server/namespace:) has one up
// to its first colon, whatever dots the server's name holds; a path from a
// namespace alone has one when a colon comes before the class name's end.
std::size_t ClassStart(const std::wstring& path)
{
    // For example, \\srv.lan\root\ns:Cls.Id=1 returns the index after "ns:", so the dot in srv.lan
    // is not taken for the end of the class name.
    if (path.compare(0, 2, L"\\\\") == 0 || path.compare(0, 2, L"//") == 0) {
        const std::size_t colon = path.find(L':');
        return colon == std::wstring::npos ? 0 : colon + 1;
    }
    for (std::size_t at = 0; at < path.size(); ++at) {
        const wchar_t c = path[at];
        // A quote, dot or equals sign that comes first means any colon lies inside a key value, as
        // in Cls.Key="a:b", so there is no prefix.
        if (c == L'"' || c == L'.' || c == L'=')
            return 0;
        if (c == L':')
            return at + 1;
    }
    return 0;
}

std::optional<KeyValue> ReadKey(const std::wstring& path, std::size_t& at, bool named)
{
    KeyValue key{};
    if (named) {
        const std::size_t equals = path.find(L'=', at);
        if (equals == std::wstring::npos || equals == at)
            return std::nullopt;
        key.name = path.substr(at, equals - at);
        at = equals + 1;
    }
    if (at < path.size() && path[at] == L'"') {
        key.quoted = true;
        if (!ReadQuoted(path, at, key.value))
            return std::nullopt;
    } else {
        // An unquoted value runs to the next comma or the end of the path and may not be empty.
        const std::size_t end = path.find(L',', at);
        key.value = path.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        at = end == std::wstring::npos ? path.size() : end;
        if (key.value.empty())
            return std::nullopt;
    }
    return key;
}

} // namespace

std::optional<ObjectPath> ParseObjectPath(const std::wstring& path)
{
    ObjectPath parsed;
    std::size_t at = ClassStart(path);
    const std::size_t nameEnd = path.find_first_of(L".=", at);
    parsed.className = path.substr(at, nameEnd == std::wstring::npos ? std::wstring::npos : nameEnd - at);
    if (parsed.className.empty())
        return std::nullopt;
    if (nameEnd == std::wstring::npos)
        return parsed;
    at = nameEnd + 1;
    if (path[nameEnd] == L'=') {
        if (path.compare(at, std::wstring::npos, L"@") == 0) {
            parsed.singleton = true;
            return parsed;
        }
        const std::optional<KeyValue> only = ReadKey(path, at, false);
        // The unnamed form allows nothing after its one key.
        if (!only || at != path.size())
            return std::nullopt;
        parsed.keys.push_back(*only);
        return parsed;
    }
    while (true) {
        const std::optional<KeyValue> key = ReadKey(path, at, true);
        if (!key)
            return std::nullopt;
        parsed.keys.push_back(*key);
        if (at == path.size())
            return parsed;
        // After a key only a comma or the end may follow; a quoted value with text after its
        // closing quote fails here.
        if (path[at] != L',')
            return std::nullopt;
        ++at;
    }
}

std::wstring FormatKeyValue(const Variant& value, CIMTYPE type)
{
    const VARIANT& v = value.Get();
    if (type == CIM_BOOLEAN)
        return v.vt == VT_BOOL && v.boolVal ? L"TRUE" : L"FALSE";
    if (v.vt == VT_I4)
        return std::to_wstring(v.lVal);
    if (v.vt != VT_BSTR)
        return L"NULL";
    std::wstring quoted = L"\"";
    for (const wchar_t* c = v.bstrVal; *c; ++c) {
        if (*c == L'"' || *c == L'\\')
            quoted += L'\\';
        quoted += *c;
    }
    return quoted + L"\"";
}

bool KeyMatches(const KeyValue& given, const Variant& value, CIMTYPE type)
{
    const VARIANT& v = value.Get();
    if (type == CIM_STRING)
        return given.quoted && v.vt == VT_BSTR && SameName(given.value, v.bstrVal);
    if (given.quoted)
        return false;
    if (type == CIM_BOOLEAN) {
        const bool flag = v.vt == VT_BOOL && v.boolVal;
        // A boolean key matches TRUE or FALSE in any case, or 1 or 0.
        return SameName(given.value, flag ? L"TRUE" : L"FALSE") || given.value == (flag ? L"1" : L"0");
    }
    // Other types compare as text with the formatted value, so a VT_I4 holding 42 matches only the
    // key text 42.
    return given.value == FormatKeyValue(value, type);
}

} // namespace uwfsim
