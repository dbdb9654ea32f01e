#include "Names.h"

#include <windows.h>

namespace fbwfsim {

std::wstring NameArgument(const wchar_t* name)
{
    return name ? std::wstring(name) : std::wstring();
}

std::wstring NameKey(const std::wstring& name)
{
    std::wstring upper(name.size(), L'\0');
    if (!name.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()), &upper[0],
                     static_cast<int>(upper.size()));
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
