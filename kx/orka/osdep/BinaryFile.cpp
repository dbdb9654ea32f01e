/*
 * Wraps one C runtime file descriptor. TryOpen either opens through _wsopen with flags from
 * RuntimeFlags or, for PlainFileOnly, opens a system handle itself, checks it and hands it to the
 * runtime with _open_osfhandle. Read, Write, Seek and Shorten forward to runtime calls on the
 * descriptor and fail on a closed object. Close resets the descriptor to -1, so the destructor's
 * later Close does nothing. Failures come back through errno, and Open turns them into a thrown
 * PosixError.
 */
#include "kx/orka/osdep/BinaryFile.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace kx::orka::osdep {

namespace {

// ReadWrite wins over WriteOnly when both are set: ReadWrite|WriteOnly|Create gives
// _O_BINARY|_O_RDWR|_O_CREAT. PlainFileOnly adds no runtime flag.
int RuntimeFlags(std::uint32_t mode)
{
    int flags = _O_BINARY;
    if (mode & BinaryFile::ReadWrite)
        flags |= _O_RDWR;
    else if (mode & BinaryFile::WriteOnly)
        flags |= _O_WRONLY;
    else
        flags |= _O_RDONLY;
    if (mode & BinaryFile::Truncate)
        flags |= _O_TRUNC;
    if (mode & BinaryFile::Create)
        flags |= _O_CREAT;
    return flags;
}

// Maps the system's open errors to errno values, so both open paths report failure alike; any
// other error becomes EINVAL.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EINVAL;
    }
}

// Sets errno and returns -1, the failure contract of TryOpen.
int Failed(int error)
{
    errno = error;
    return -1;
}

// One name, on disk, neither a folder nor a reparse point.
bool IsPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    // GetFileType is checked first, so the file information is only asked of files on disk.
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           info.nNumberOfLinks == 1;
}

// Opened without following a link and checked before it is truncated: a
// link or a second name planted at the path would otherwise have its target
// emptied and overwritten.
int OpenPlainFile(const TaskWString& path, std::uint32_t mode)
{
    const DWORD access = mode & BinaryFile::ReadWrite   ? GENERIC_READ | GENERIC_WRITE
                         : mode & BinaryFile::WriteOnly ? GENERIC_WRITE
                                                        : GENERIC_READ;
    // OPEN_ALWAYS creates without emptying, so truncation waits until IsPlainFile has passed.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so its attribute is seen.
    UniqueKernelHandle file(CreateFileW(path.CStr(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        mode & BinaryFile::Create ? OPEN_ALWAYS : OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Every early return closes the handle through UniqueKernelHandle.
    if (!file)
        return Failed(ErrnoOf(GetLastError()));
    if (!IsPlainFile(file.Get()))
        return Failed(EACCES);
    // A freshly opened handle stands at offset 0, so SetEndOfFile there empties the file.
    if ((mode & BinaryFile::Truncate) && !SetEndOfFile(file.Get()))
        return Failed(ErrnoOf(GetLastError()));
    // Creation and truncation are already done on the handle, so those two flags are removed.
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(file.Get()), RuntimeFlags(mode) & ~(_O_CREAT | _O_TRUNC));
    // On success the descriptor owns the handle and closes it, so the handle is released here to
    // avoid closing it twice.
    if (descriptor != -1)
        file.Release();
    return descriptor;
}

} // namespace

void BinaryFile::Open(const TaskWString& path, std::uint32_t mode)
{
    if (TryOpen(path, mode) != 0)
        throw exception::WithLocation(PosixError(), "kx\\orka\\osdep\\BinaryFile", 250);
}

int BinaryFile::TryOpen(const TaskWString& path, std::uint32_t mode) noexcept
{
    // Refused, so that the descriptor already open is not overwritten.
    if (IsOpen()) {
        errno = EINVAL;
        return -1;
    }
    if (mode & PlainFileOnly)
        descriptor = OpenPlainFile(path, mode);
    else
        descriptor = _wsopen(path.CStr(), RuntimeFlags(mode), _SH_DENYNO, _S_IREAD | _S_IWRITE);
    // Both paths leave -1 in `descriptor` on failure, so IsOpen decides the result.
    return IsOpen() ? 0 : -1;
}

int BinaryFile::Read(void* buffer, std::uint32_t bytes) noexcept
{
    return IsOpen() ? _read(descriptor, buffer, bytes) : -1;
}

int BinaryFile::Write(const void* buffer, std::uint32_t bytes) noexcept
{
    return IsOpen() ? _write(descriptor, buffer, bytes) : -1;
}

long BinaryFile::Seek(long offset, int origin) noexcept
{
    return IsOpen() ? _lseek(descriptor, offset, origin) : -1;
}

bool BinaryFile::Shorten(long length) noexcept
{
    return IsOpen() && _chsize(descriptor, length) == 0;
}

void* BinaryFile::SystemHandle() const noexcept
{
    if (!IsOpen())
        return nullptr;
    // The handle stays owned by the descriptor and is closed by _close, never by the caller.
    const std::intptr_t handle = _get_osfhandle(descriptor);
    return handle == -1 ? nullptr : reinterpret_cast<void*>(handle);
}

void BinaryFile::Close() noexcept
{
    if (IsOpen()) {
        _close(descriptor);
        // Reset so that a second Close, such as the destructor's, does nothing.
        descriptor = -1;
    }
}

} // namespace kx::orka::osdep
