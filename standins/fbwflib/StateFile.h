// Where the simulated machine lives between calls: one text file shared by
// every process on the computer. Each call reads it (a process parses it
// again only when its generation, in the first line after the version,
// changed since its last reading), and each change writes
// it anew, under a named mutex so that no two processes interleave their
// read-modify-write. A write goes to a new file beside the state, which then
// replaces it in one step: a crash never leaves half a state behind. Another
// program that holds the state open blocks the replace; it is tried again for
// up to two seconds before the change fails.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "MachineState.h"

namespace fbwfsim {

// Overrides where the state lives; null or empty returns to the default.
void SetStatePathOverride(const wchar_t* path);

// The state file this call uses: the override, else the variable
// FBWFSIM_STATE, read now, else the common application data folder's
// Velmora\FbwfSimulator\state.txt (folders created on the way).
std::wstring StatePath();

// The machine as the file holds it; no file is a fresh machine. Throws
// SimFailure: 1392 for a corrupt file or one larger than
// FBWFSIM_STATE_LIMIT_BYTES, the Win32 error of a failed read.
MachineState LoadMachine();

// Runs `change` on the machine and writes the machine back when `change`
// returns 0 and altered it. Returns what `change` returned; throws
// SimFailure 223 when the machine would grow past FBWFSIM_STATE_LIMIT_BYTES.
std::uint32_t ChangeMachine(const std::function<std::uint32_t(MachineState&)>& change);

// Replaces whatever the file holds, a corrupt state included.
void StoreMachine(const MachineState& machine);

} // namespace fbwfsim
