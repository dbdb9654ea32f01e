#pragma once
// Typed command arguments; a value that does not fit is a usage error that
// names the argument and shows the command's usage line.
#include <cstdint>
#include <string>

#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ArgumentText.h"

namespace fbwfctl {

// A whole number from 0 to max, decimal digits only.
std::uint32_t NumberArgument(const CommandContext& context, std::size_t index, const wchar_t* name, std::uint32_t max);
// A whole number from min to max given with an option, e.g. --interval 5;
// `absent` when the option is not given.
std::uint32_t NumberOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent, std::uint32_t min,
                           std::uint32_t max);
// A path on a volume, which starts with a backslash. An empty path goes on
// to the write filter, which refuses it in its own words.
const std::wstring& PathArgument(const CommandContext& context, std::size_t index);
// The same for a path taken from a word, such as the path of C:\Logs.
const std::wstring& CheckedPath(const CommandContext& context, const std::wstring& path);
// 1 or 0; `absent` when the optional argument is not given.
bool FlagArgument(const CommandContext& context, std::size_t index, const wchar_t* name, bool absent);
// A percentage given with an option, e.g. --warn 80 or --warn 80%, from 1 to
// 100; `absent` when the option is not given.
std::uint32_t PercentOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent);
// The session --session names: current, or next (also when it is not given).
Session SessionOption(const CommandContext& context);
// The value of an option the command takes; null when it is not given.
const std::wstring* OptionValue(const CommandContext& context, const wchar_t* name);
bool HasOption(const CommandContext& context, const wchar_t* name);
[[noreturn]] void ThrowUsage(const CommandContext& context, const std::wstring& message);

} // namespace fbwfctl
