#include "fbwfctl/input/InputFile.h"

#include <windows.h>

#include <memory>

#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/commands/Arguments.h"

namespace fbwfctl {

namespace {

[[noreturn]] void ThrowUnreadable(const CommandContext& context, const std::wstring& what, DWORD error)
{
    ThrowUsage(context, L"cannot read " + what + L": " + SystemErrorText(error) + L".");
}

std::string ReadAll(const CommandContext& context, HANDLE file, const std::wstring& what)
{
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
    // A pipe ends so once the program writing into it has closed it.
    const DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE)
        ThrowUnreadable(context, what, error);
    return bytes;
}

} // namespace

std::string ReadInputFile(const CommandContext& context, const std::wstring& path)
{
    const std::wstring what = L"\"" + path + L"\"";
    const HANDLE opened =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        ThrowUnreadable(context, what, GetLastError());
    const std::unique_ptr<void, decltype(&CloseHandle)> file(opened, CloseHandle);
    return ReadAll(context, file.get(), what);
}

std::string ReadStandardInput(const CommandContext& context)
{
    return ReadAll(context, GetStdHandle(STD_INPUT_HANDLE), L"standard input");
}

} // namespace fbwfctl
