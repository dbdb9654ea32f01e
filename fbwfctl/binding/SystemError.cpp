/*
 * Fetches the system message text for a Win32 code and trims its ending.
 */
#include "fbwfctl/binding/SystemError.h"

#include <windows.h>

namespace fbwfctl {

std::wstring SystemErrorText(std::uint32_t code)
{
    wchar_t* text = nullptr;
    // The system allocates `text`, which LocalFree releases; inserts such as %1 stay as written.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring meaning = length ? std::wstring(text, length) : L"unknown result";
    LocalFree(text);
    // For example "Access is denied.\r\n" becomes "Access is denied".
    while (!meaning.empty() && (meaning.back() == L'\n' || meaning.back() == L'\r' || meaning.back() == L'.'))
        meaning.pop_back();
    return meaning;
}

} // namespace fbwfctl
