/*
 * Turns a command's raw arguments and options into numbers, flags, paths and a session. Each one
 * goes through the command's spec, so any usage error shows that command's usage line. Options are
 * looked up by name among those given, and when one is given more than once the last wins. Paths
 * pass the checks for forbidden characters and for path problems, except that the simulator skips
 * the forbidden check.
 */
#include "fbwfctl/commands/Arguments.h"

#include "fbwfctl/model/ArgumentText.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

void ThrowUsage(const CommandContext& context, const std::wstring& message)
{
    throw UsageError(message, UsageLine(context.spec));
}

const std::wstring* OptionValue(const CommandContext& context, const wchar_t* name)
{
    const std::wstring* value = nullptr;
    for (const Option& option : context.options)
        if (option.name == name)
            value = &option.value; // the last one given counts
    return value;
}

bool HasOption(const CommandContext& context, const wchar_t* name)
{
    return OptionValue(context, name) != nullptr;
}

std::uint32_t NumberArgument(const CommandContext& context, std::size_t index, const wchar_t* name, std::uint32_t max)
{
    // at() throws std::out_of_range when the command was given fewer arguments than the index
    // needs.
    return WholeNumber(UsageLine(context.spec), context.arguments.at(index), name, 0, max);
}

Session SessionOption(const CommandContext& context)
{
    const std::wstring* value = OptionValue(context, L"--session");
    // An absent option and "next" both give Next. Any other text apart from "current" is a usage
    // error.
    if (!value || *value == L"next")
        return Session::Next;
    if (*value == L"current")
        return Session::Current;
    ThrowUsage(context, L"--session must be current or next, not \"" + Printable(*value) + L"\".");
}

std::uint32_t PercentOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent)
{
    const std::wstring* value = OptionValue(context, name);
    if (!value)
        return absent;
    // "80%" becomes "80" and "80" stays as it is. Both then go to WholeNumber with the range 1 to
    // 100.
    const bool marked = !value->empty() && value->back() == L'%';
    return WholeNumber(UsageLine(context.spec), marked ? value->substr(0, value->size() - 1) : *value, name, 1, 100);
}

std::uint32_t NumberOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent, std::uint32_t min,
                           std::uint32_t max)
{
    const std::wstring* value = OptionValue(context, name);
    return value ? WholeNumber(UsageLine(context.spec), *value, name, min, max) : absent;
}

const std::wstring& PathArgument(const CommandContext& context, std::size_t index)
{
    return CheckedPath(context, context.arguments.at(index));
}

const std::wstring& CheckedPath(const CommandContext& context, const std::wstring& path)
{
    // The simulator plays a program writing a file, which may name anything;
    // what the tool hands the write filter is refused.
    const bool simulated = context.spec.group == CommandGroup::Simulator;
    // The simulator skips only the forbidden-character check. PathProblem is still asked, and is
    // told that the path is simulated.
    const std::wstring forbidden = simulated ? std::wstring() : ForbiddenInPath(path);
    if (!forbidden.empty())
        throw UsageError(forbidden, UsageLine(context.spec));
    const std::wstring problem = PathProblem(path, simulated);
    // A shell such as bash drops the backslashes of an unquoted \Data\x.txt:
    // what arrives would name another file, and the write filter takes it.
    if (!problem.empty())
        throw UsageError(problem, UsageLine(context.spec),
                         L"Quote a path in bash, which drops backslashes that are not quoted: " +
                             (NamesItsVolume(path) ? path.substr(0, 2) + L" '" + path.substr(2) + L"'."
                                                   : std::wstring(L"'\\Data\\report.txt'.")));
    return path;
}

bool FlagArgument(const CommandContext& context, std::size_t index, const wchar_t* name, bool absent)
{
    // An optional argument that was not given falls back to `absent`. One that was given must be
    // exactly "1" or "0", so "true" or "01" is refused.
    if (index >= context.arguments.size())
        return absent;
    const std::wstring& text = context.arguments[index];
    if (text == L"1")
        return true;
    if (text == L"0")
        return false;
    ThrowUsage(context, std::wstring(name) + L" must be 1 or 0, not \"" + Printable(text) + L"\".");
}

} // namespace fbwfctl
