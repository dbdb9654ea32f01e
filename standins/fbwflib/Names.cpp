#include "Names.h"

#include <windows.h>

namespace fbwfsim {

std::wstring NameArgument(const wchar_t* name)
{
    return name ? std::wstring(name) : std::wstring();
}

bool SameName(const std::wstring& left, const std::wstring& right)
{
    if (left.size() != right.size())
        return false;
    // The invariant locale: a name must match the same way on every machine.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, left.data(), static_cast<int>(left.size()),
                          right.data(), static_cast<int>(right.size())) == CSTR_EQUAL;
}

bool IsDriveVolume(const std::wstring& volume)
{
    if (volume.size() != 2 || volume[1] != L':')
        return false;
    const wchar_t letter = volume[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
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
