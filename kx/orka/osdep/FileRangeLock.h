#pragma once
// An exclusive byte-range lock on an open file, held for the life of the
// object and released exactly once. It binds every handle of the file in
// every process, whatever its user or session, and the system drops it when
// its process dies, so no lock outlives a crashed holder. Locks do not nest:
// the threads of one process serialise before they take it.
#include <cstdint>

#include "kx/orka/osdep/BinaryFile.h"

namespace kx::orka::osdep {

class FileRangeLock {
public:
    // Waits until the range is free; `file` must stay open while the lock is
    // held.
    FileRangeLock(BinaryFile& file, std::uint64_t offset, std::uint32_t length) noexcept;
    ~FileRangeLock();
    FileRangeLock(const FileRangeLock&) = delete;
    FileRangeLock& operator=(const FileRangeLock&) = delete;

    // False when the system refused the lock (a closed file, say).
    bool IsHeld() const noexcept { return handle != nullptr; }

private:
    void* handle = nullptr;
    std::uint64_t offset;
    std::uint32_t length;
};

} // namespace kx::orka::osdep
