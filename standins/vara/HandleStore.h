#pragma once
// The stand-in runtime's relocatable handles: a handle is a master pointer
// cell that points at a block; resizing moves the block and updates the cell.
// Every handle the store made is remembered, so a foreign or already released
// handle is refused instead of corrupting memory. Guard bytes around every
// block show writes outside it.
#include <cstdint>

namespace vara {

using Handle = void**;

// A new zero-filled block of `size` bytes, or null when memory runs out.
Handle NewHandle(std::uint32_t size);
// Moves the block to a new one of `size` bytes, keeping the smaller of both
// sizes and zero-filling growth. False for an unknown handle.
bool ResizeHandle(Handle handle, std::uint32_t size, std::int32_t& error);
// False for an unknown handle.
bool FreeHandle(Handle handle);
// Block size, or -1 for an unknown handle.
std::int32_t HandleSize(Handle handle);
std::int32_t LiveHandles();
// Blocks whose guard bytes were overwritten: those found so when moved or
// released since the last ForgetDamage, and live ones now.
std::int32_t DamagedBlocks();
void ForgetDamage();

} // namespace vara
