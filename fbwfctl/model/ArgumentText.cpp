#include "fbwfctl/model/ArgumentText.h"

#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

void ThrowUsage(const std::wstring& usage, const std::wstring& message)
{
    throw UsageError(message, usage);
}

std::uint32_t WholeNumber(const std::wstring& usage, const std::wstring& text, const std::wstring& name,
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
        ThrowUsage(usage, name + L" must be a whole number from " + std::to_wstring(min) + L" to " +
                              std::to_wstring(max) + L", not \"" + text + L"\".");
    return static_cast<std::uint32_t>(value);
}

bool NamesItsVolume(const std::wstring& path)
{
    return path.size() > 2 && path[1] == L':' && path[2] == L'\\';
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

} // namespace fbwfctl
