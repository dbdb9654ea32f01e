/*
 * Converts bytes in the system ANSI code page to UTF-16, first asking MultiByteToWideChar for the
 * length, then filling a string of that size.
 */
#include "hostclient/AnsiText.h"

#include <windows.h>

namespace hostclient {

std::wstring FromAnsi(const char* bytes, std::size_t length)
{
    // Zero length must return early, because MultiByteToWideChar fails on a zero byte count.
    if (length == 0)
        return {};
    const int count = static_cast<int>(length);
    const int chars = MultiByteToWideChar(CP_ACP, 0, bytes, count, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes, count, &result[0], chars);
    return result;
}

} // namespace hostclient
