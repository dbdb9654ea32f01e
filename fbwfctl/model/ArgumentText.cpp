/*
 * Checks argument text: WholeNumber throws a usage error through ThrowUsage, while the path checks
 * return a message, empty when the path passes, and leave the caller to decide what to do with it.
 */
#include "fbwfctl/model/ArgumentText.h"

#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

void ThrowUsage(const std::wstring& usage, const std::wstring& message)
{
    throw UsageError(message, usage);
}

std::uint32_t WholeNumber(const std::wstring& usage, const std::wstring& text, const std::wstring& name,
                          std::uint32_t min, std::uint32_t max)
{
    // Ten digits at most keep the value under 10^10, so it cannot overflow 64 bits before the
    // range check.
    std::uint64_t value = 0;
    bool valid = !text.empty() && text.size() <= 10;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    // Empty text or any non-digit fails just like an out-of-range value; "0042" with a range of 1
    // to 100 gives 42.
    if (!valid || value < min || value > max)
        ThrowUsage(usage, name + L" must be a whole number from " + std::to_wstring(min) + L" to " +
                              std::to_wstring(max) + L", not \"" + Printable(text) + L"\".");
    return static_cast<std::uint32_t>(value);
}

bool NamesItsVolume(const std::wstring& path)
{
    return path.size() > 2 && path[1] == L':' && path[2] == L'\\';
}

namespace {

// Longer than any path Windows opens; shown by its length alone.
std::wstring LengthProblem(const std::wstring& path)
{
    constexpr std::size_t kMaxPath = 32767;
    if (path.size() > kMaxPath)
        return L"a path of " + std::to_wstring(path.size()) + L" characters is longer than Windows allows (32,767).";
    return {};
}

} // namespace

std::wstring ForbiddenInPath(const std::wstring& path)
{
    // Length is checked first, so an over-long path is reported by its size and never echoed.
    const std::wstring length = LengthProblem(path);
    if (!length.empty())
        return length;
    const std::size_t control = FirstControlCharacter(path);
    if (control == std::wstring::npos)
        return {};
    // The position is 1-based: a tab at index 5 is reported at position 6.
    return L"path \"" + Printable(path) + L"\" holds a control character, " + Printable(path.substr(control, 1)) +
           L", at position " + std::to_wstring(control + 1) + L".";
}

std::wstring PathProblem(const std::wstring& path, bool controlsAllowed)
{
    const std::wstring forbidden = controlsAllowed ? LengthProblem(path) : ForbiddenInPath(path);
    if (!forbidden.empty())
        return forbidden;
    // An empty path passes here.
    if (path.empty() || path[0] == L'\\')
        return {};
    const std::wstring problem = L"path \"" + Printable(path) + L"\" must start with a backslash";
    // For C:\Data\x the hint says to give C: and \Data\x apart.
    if (NamesItsVolume(path))
        return problem + L": give the volume apart, e.g. " + path.substr(0, 2) + L" and " + path.substr(2) + L".";
    return problem + L", e.g. \\Data\\report.txt.";
}

} // namespace fbwfctl
