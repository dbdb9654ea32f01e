/*
 * Draws a status line by returning to the start of the line with a carriage return; shown keeps
 * the last text's length, so a shorter text and Clear can blank what is left over.
 */
#include "Progress.h"

namespace fbwfctl {

void Progress::Show(const std::wstring& text)
{
    if (!enabled)
        return;
    std::wstring line = L"\r" + text;
    if (text.size() < shown)
        line.append(shown - text.size(), L' ');
    sink.Write(line);
    shown = text.size();
}

void Progress::Clear()
{
    if (!enabled || shown == 0)
        return;
    sink.Write(L"\r" + std::wstring(shown, L' ') + L"\r");
    shown = 0;
}

} // namespace fbwfctl
