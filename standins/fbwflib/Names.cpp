#include "Names.h"

#include "kx/orka/osdep/UpperCaseUnit.h"

namespace fbwfsim {

std::wstring NameArgument(const wchar_t* name)
{
    return name ? std::wstring(name) : std::wstring();
}

// The library's own upper case, unit by unit, so that the simulated write
// filter holds a name once exactly when the library and the tool take it for
// one.
std::wstring NameKey(const std::wstring& name)
{
    std::wstring upper = name;
    for (wchar_t& unit : upper)
        unit = kx::orka::osdep::UpperCaseUnit(unit);
    return upper;
}

bool SameName(const std::wstring& left, const std::wstring& right)
{
    // Character by character in upper case, as a file system compares names:
    // no character is ignored, none weighs like another.
    return left.size() == right.size() && NameKey(left) == NameKey(right);
}

bool IsWithin(const std::wstring& path, const std::wstring& directory)
{
    if (directory.empty() || path.size() < directory.size())
        return false;
    if (!SameName(path.substr(0, directory.size()), directory))
        return false;
    return path.size() == directory.size() || directory.back() == L'\\' || path[directory.size()] == L'\\';
}

} // namespace fbwfsim
