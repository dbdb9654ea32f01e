/*
 * Builds the library's operating-system exceptions: each keeps a message and a raw code, and
 * GetErrorCode maps that code to the library's own status codes. WinError takes either an explicit
 * Win32 code or the thread's last error, and replaces its placeholder message with the system's
 * text for that code when the system has one. PosixError copies errno and its strerror text at
 * construction.
 */
#include "kx/orka/osdep/OSException.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "kx/orka/osdep/UniqueHandle.h"

namespace kx::orka::osdep {

OSException::OSException() : message("Unknown error"), code(0) {}

OSException::OSException(const TaskString& message, std::int32_t code) : message(message), code(code) {}

WinError::WinError() : OSException("Unknown error", 0)
{
    // The code is set before TakeSystemText runs, which looks up the text for whatever code holds.
    code = static_cast<std::int32_t>(GetLastError());
    TakeSystemText();
}

WinError::WinError(std::int32_t code) : OSException("Unknown error", code)
{
    TakeSystemText();
}

WinError::WinError(const TaskString& message, std::int32_t code) : OSException(message, code) {}

// The system's text for the code, without its closing full stop and line break.
void WinError::TakeSystemText()
{
    // The system allocates the text buffer itself, and the owner frees it when this method
    // returns.
    UniqueLocalMemory<char> owner;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(owner.Receive()), 0, nullptr);
    const char* text = owner.Get();
    if (length == 0 || !text)
        return;
    DWORD kept = length;
    if (const char* cr = static_cast<const char*>(std::memchr(text, '\r', length)))
        kept = cr == text ? 0 : static_cast<DWORD>(cr - text - 1);
    message.Assign(text, kept);
}

// Codes without a case give 42, the same value the base class gives.
std::int32_t WinError::GetErrorCode() const noexcept
{
    switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return 7;
    case ERROR_TOO_MANY_OPEN_FILES: return 11;
    case ERROR_ACCESS_DENIED: return static_cast<std::int32_t>(0x80070005u);
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER: return 1;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 2;
    case ERROR_BAD_FORMAT: return 23;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return 8;
    case ERROR_BAD_UNIT: return 37;
    case ERROR_CRC: return -508;
    case ERROR_HANDLE_EOF: return 4;
    case ERROR_HANDLE_DISK_FULL: return 9;
    case ERROR_FILE_EXISTS: return -98;
    default: return 42;
    }
}

// errno is read before anything else can change it.
PosixError::PosixError() : PosixError(errno) {}

// The message is copied from strerror's text now, before a later call can overwrite that text.
PosixError::PosixError(int saved) : OSException(std::strerror(saved), saved) {}

std::int32_t PosixError::GetErrorCode() const noexcept
{
    switch (code) {
    case 0: return 0;
    case ENOENT: return 7;
    default: return 42;
    }
}

} // namespace kx::orka::osdep
