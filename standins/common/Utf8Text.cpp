/*
 * Converts state-file text between UTF-8 and UTF-16 with the Windows conversion calls. Each
 * direction first asks for the output length, then converts into a string of exactly that length.
 */
#include "Utf8Text.h"

#include <windows.h>

namespace standins {

std::optional<std::wstring> FromUtf8(const char* bytes, std::size_t size)
{
    // Empty input is answered here: with a length of 0 the conversion call fails, and that failure
    // would read as invalid bytes.
    if (size == 0)
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), nullptr, 0);
    // MB_ERR_INVALID_CHARS makes any ill-formed sequence fail the length query, giving nullopt
    // instead of replacement characters.
    if (length <= 0)
        return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), &text[0], length);
    return text;
}

std::optional<std::string> ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    return bytes;
}

} // namespace standins
