#pragma once
// The text of arguments, whether given on the command line or read from a
// file: a value that does not fit is a usage error that shows `usage`, the
// command's usage line.
#include <cstdint>
#include <string>

namespace fbwfctl {

[[noreturn]] void ThrowUsage(const std::wstring& usage, const std::wstring& message);

// A whole number from min to max, decimal digits only; `name` says which.
std::uint32_t WholeNumber(const std::wstring& usage, const std::wstring& text, const std::wstring& name,
                          std::uint32_t min, std::uint32_t max);
// What no path the tool hands the write filter may be: longer than Windows
// allows, or holding a control character (a C0 control or DEL), which a
// mistyped escape such as "\\Data\temp" in JSON brings in unseen; the
// message names the character and its position. Empty when neither.
std::wstring ForbiddenInPath(const std::wstring& path);
// What is wrong with a path on a volume for the write filter; empty when
// nothing is. It must start with a backslash, too. `controlsAllowed` lets
// control characters through, for a path the simulator plays a program
// writing: the tool shows such a file escaped, as the machine holds it.
std::wstring PathProblem(const std::wstring& path, bool controlsAllowed = false);
// Whether a path such as C:\Data names its volume too.
bool NamesItsVolume(const std::wstring& path);

} // namespace fbwfctl
