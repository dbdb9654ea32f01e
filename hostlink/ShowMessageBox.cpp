/*
 * Calls MessageBoxA found at run time; the function-local static loads user32.dll on the first
 * call only, and a missing DLL or export yields 0.
 */
#include "hostlink/ShowMessageBox.h"

#include "hostlink/SystemLibrary.h"

namespace hostlink {

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) noexcept
{
    using MessageBoxAFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
    static const SystemLibrary user32(L"user32.dll");
    const auto messageBox = reinterpret_cast<MessageBoxAFn>(user32.Function("MessageBoxA"));
    return messageBox ? messageBox(owner, text, caption, style) : 0;
}

} // namespace hostlink
