/*
 * Converts between the tool's UTF-16 text and the byte encodings at its edges: the system ANSI
 * code page for host strings, and UTF-8 for output and files. Each direction calls the Windows
 * conversion twice, once to measure and once to fill a buffer of exactly that size. Empty input
 * returns at once, because the Windows calls treat a zero length as an error.
 */
#include "fbwfctl/binding/AnsiText.h"

#include <windows.h>

namespace fbwfctl {

namespace {

std::string FromWide(UINT codePage, DWORD flags, const std::wstring& text, BOOL* lossy)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // The length is passed explicitly, so no terminating null is counted and the result holds
    // none; lossy, when given, is set if some character had no exact form in the code page.
    const int bytes = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, lossy);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, &result[0], bytes, nullptr, nullptr);
    return result;
}

} // namespace

std::string ToAnsi(const std::wstring& text)
{
    return FromWide(CP_ACP, 0, text, nullptr);
}

bool IsAnsiRepresentable(const std::wstring& text)
{
    // Best-fit mapping would turn an unknown character into a look-alike and
    // name another file; refuse instead.
    BOOL lossy = FALSE;
    // Only the lossy flag matters here; the converted bytes are thrown away.
    FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, text, &lossy);
    return !lossy;
}

std::string ToUtf8(const std::wstring& text)
{
    return FromWide(CP_UTF8, 0, text, nullptr);
}

std::optional<std::wstring> FromUtf8(const char* bytes, std::size_t length)
{
    if (length == 0)
        return std::wstring();
    const int count = static_cast<int>(length);
    // MB_ERR_INVALID_CHARS makes any invalid sequence fail the call, so bytes that are not UTF-8
    // yield nothing instead of replacement characters.
    const int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, count, nullptr, 0);
    if (chars <= 0)
        return std::nullopt;
    std::wstring result(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, count, &result[0], chars);
    return result;
}

} // namespace fbwfctl
