#pragma once
// Names of volumes and paths as the write filter compares them: equal only
// when they differ in case alone, unit by unit, as a file system compares
// names. A linguistic comparison would take a soft hyphen for nothing and
// "strasse" for "straße", and so call two different paths one.
#include <string>
#include <unordered_set>
#include <vector>

namespace fbwfctl {

// The form in which names are compared: upper case, unit by unit, in the
// invariant locale, so that every machine keys a name alike.
std::wstring NameKey(const std::wstring& name);
bool SameName(const std::wstring& a, const std::wstring& b);

// Names under the same rule, each keyed once: asking whether a name is held
// costs no comparison with every member.
class NameSet {
public:
    NameSet() = default;
    explicit NameSet(const std::vector<std::wstring>& names);

    bool Holds(const std::wstring& name) const;
    // False when a name the same as this one was held already.
    bool Add(const std::wstring& name);

private:
    std::unordered_set<std::wstring> keys;
};
// The order of lists shown to people: the user's order without regard to
// case, and names that it takes for one ordered by their keys, so that two
// different names never count as equal.
bool NameBefore(const std::wstring& a, const std::wstring& b);

bool HoldsNul(const std::wstring& text);
// Where the first C0 control character or DEL is; npos when there is none.
std::size_t FirstControlCharacter(const std::wstring& text);
// A name fit for a message: a NUL or another control character shows as a
// \uXXXX escape, never as itself.
std::wstring Printable(const std::wstring& name);

} // namespace fbwfctl
