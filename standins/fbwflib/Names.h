// How the write filter reads the names it is given.
#pragma once
#include <string>

namespace fbwfsim {

// A name argument as text: a null pointer reads as the empty name.
std::wstring NameArgument(const wchar_t* name);

// Volume, exclusion and file names are compared without regard to case.
bool SameName(const std::wstring& left, const std::wstring& right);
// The form in which SameName compares a name: two names are the same exactly
// when their keys are equal.
std::wstring NameKey(const std::wstring& name);

// Whether `path` is `directory` itself or lies below it.
bool IsWithin(const std::wstring& path, const std::wstring& directory);

} // namespace fbwfsim
