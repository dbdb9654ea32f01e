#include "kx/orka/osdep/BinaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "kx/orka/osdep/OSException.h"

namespace kx::orka::osdep {

namespace {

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

} // namespace

void BinaryFile::Open(const TaskWString& path, std::uint32_t mode)
{
    if (TryOpen(path, mode) != 0)
        throw exception::WithLocation(PosixError(), "kx\\orka\\osdep\\BinaryFile", 250);
}

int BinaryFile::TryOpen(const TaskWString& path, std::uint32_t mode) noexcept
{
    if (IsOpen()) {
        errno = EINVAL;
        return -1;
    }
    descriptor = _wsopen(path.CStr(), RuntimeFlags(mode), _SH_DENYNO, _S_IREAD | _S_IWRITE);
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

void BinaryFile::Close() noexcept
{
    if (IsOpen()) {
        _close(descriptor);
        descriptor = -1;
    }
}

} // namespace kx::orka::osdep
