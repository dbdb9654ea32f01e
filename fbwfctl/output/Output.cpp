/*
 * StdHandleSink decides once, when made, whether its handle is a console, as GetConsoleMode
 * succeeds only for one. Write then sends UTF-16 through WriteConsoleW, or UTF-8 bytes through
 * WriteFile to a pipe or file.
 */
#include "fbwfctl/output/Output.h"

#include "fbwfctl/binding/AnsiText.h"

namespace fbwfctl {

StdHandleSink::StdHandleSink(DWORD which) : handle(GetStdHandle(which))
{
    DWORD mode = 0;
    console = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void StdHandleSink::Write(const std::wstring& text)
{
    // A process without that stream writes nothing.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty())
        return;
    DWORD written = 0;
    if (console) {
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace fbwfctl
