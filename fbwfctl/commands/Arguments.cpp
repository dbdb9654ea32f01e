#include "fbwfctl/commands/Arguments.h"

#include "fbwfctl/commands/ToolError.h"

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

namespace {

std::uint32_t WholeNumber(const CommandContext& context, const std::wstring& text, const std::wstring& name,
                          std::uint32_t min, std::uint32_t max)
{
    std::uint64_t value = 0;
    bool valid = !text.empty() && text.size() <= 10;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    if (!valid || value < min || value > max)
        ThrowUsage(context, name + L" must be a whole number from " + std::to_wstring(min) + L" to " +
                                std::to_wstring(max) + L", not \"" + text + L"\".");
    return static_cast<std::uint32_t>(value);
}

bool NamesItsVolume(const std::wstring& path)
{
    return path.size() > 2 && path[1] == L':' && path[2] == L'\\';
}

} // namespace

std::uint32_t NumberArgument(const CommandContext& context, std::size_t index, const wchar_t* name, std::uint32_t max)
{
    return WholeNumber(context, context.arguments.at(index), name, 0, max);
}

Session SessionOption(const CommandContext& context)
{
    const std::wstring* value = OptionValue(context, L"--session");
    if (!value || *value == L"next")
        return Session::Next;
    if (*value == L"current")
        return Session::Current;
    ThrowUsage(context, L"--session must be current or next, not \"" + *value + L"\".");
}

std::uint32_t PercentOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent)
{
    const std::wstring* value = OptionValue(context, name);
    if (!value)
        return absent;
    const bool marked = !value->empty() && value->back() == L'%';
    return WholeNumber(context, marked ? value->substr(0, value->size() - 1) : *value, name, 1, 100);
}

std::uint32_t NumberOption(const CommandContext& context, const wchar_t* name, std::uint32_t absent, std::uint32_t min,
                           std::uint32_t max)
{
    const std::wstring* value = OptionValue(context, name);
    return value ? WholeNumber(context, *value, name, min, max) : absent;
}

std::wstring PathProblem(const std::wstring& path)
{
    // Longer than any path Windows opens; shown by its length alone.
    constexpr std::size_t kMaxPath = 32767;
    if (path.size() > kMaxPath)
        return L"a path of " + std::to_wstring(path.size()) + L" characters is longer than Windows allows (32,767).";
    if (path.empty() || path[0] == L'\\')
        return {};
    const std::wstring problem = L"path \"" + path + L"\" must start with a backslash";
    if (NamesItsVolume(path))
        return problem + L": give the volume apart, e.g. " + path.substr(0, 2) + L" and " + path.substr(2) + L".";
    return problem + L", e.g. \\Data\\report.txt.";
}

const std::wstring& PathArgument(const CommandContext& context, std::size_t index)
{
    const std::wstring& path = context.arguments.at(index);
    const std::wstring problem = PathProblem(path);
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
    if (index >= context.arguments.size())
        return absent;
    const std::wstring& text = context.arguments[index];
    if (text == L"1")
        return true;
    if (text == L"0")
        return false;
    ThrowUsage(context, std::wstring(name) + L" must be 1 or 0, not \"" + text + L"\".");
}

} // namespace fbwfctl
