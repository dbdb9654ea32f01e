#pragma once
// One runtime-library file descriptor in binary mode, closed exactly once.
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

class BinaryFile {
public:
    // Open modes, combined as bits; without WriteOnly or ReadWrite the file is
    // opened for reading only. Nothing is denied to other openers.
    // PlainFileOnly refuses, before anything is truncated or written, a path
    // that names a reparse point (a link is not followed), a file with more
    // than one name (hard links), or anything but a file on disk: a device,
    // a pipe, a folder.
    enum Mode : std::uint32_t { WriteOnly = 2, ReadWrite = 4, Truncate = 8, Create = 16, PlainFileOnly = 32 };

    BinaryFile() = default;
    ~BinaryFile() { Close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Throws PosixError when the file cannot be opened.
    void Open(const TaskWString& path, std::uint32_t mode);
    // 0, or -1 with errno set (EINVAL when this object is already open,
    // EACCES for a path that PlainFileOnly refuses).
    int TryOpen(const TaskWString& path, std::uint32_t mode) noexcept;
    bool IsOpen() const noexcept { return descriptor != -1; }

    // As _read, _write and _lseek; -1 on a closed object.
    int Read(void* buffer, std::uint32_t bytes) noexcept;
    int Write(const void* buffer, std::uint32_t bytes) noexcept;
    long Seek(long offset, int origin) noexcept;
    // Cuts the file to `length` bytes, no more than it has; false on failure.
    bool Shorten(long length) noexcept;
    void Close() noexcept;

    // The system's handle of the open file, for calls the runtime does not
    // offer (byte-range locks); null on a closed object. Owned by this object.
    void* SystemHandle() const noexcept;

private:
    int descriptor = -1;
};

} // namespace kx::orka::osdep
