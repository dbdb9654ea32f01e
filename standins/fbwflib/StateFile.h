// Where the simulated machine lives between calls: one text file shared by
// every process on the computer, under a named mutex so that no two processes
// interleave their read-modify-write. Each call looks at the file and reads
// only what changed since this process read it last: nothing when the file
// is as it was, the changes appended since when it grew, all of it when it
// was written whole again (a new generation in its first lines) or by hand.
// A change of exclusions is appended as one record (StateText.h), in one
// write: a crash leaves it whole or cut short, and a record cut short is no
// part of the state. Other changes, and a journal grown as large as the state,
// write the state whole to a new file beside it, which then replaces it in
// one step. Another program that holds the state open without letting it be
// replaced blocks either write; it is tried again for up to two seconds
// before the change fails. The overlay's lines, which may be 100,000, are
// read into files only for a call that needs them (LoadMachine, a change);
// an index beside the state (<state>.index) spares a process that reads
// the state afresh even reading and checking them, for exactly the file the
// simulator wrote last.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MachineState.h"
#include "StateText.h"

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
// Shared, not copied: a call reads only the parts it asks about.
using MachineView = std::shared_ptr<const MachineState>;
MachineView LoadMachine();
// The machine for a call that reads its settings and the cache's usage but
// not the cache's files: those may be left unread (MachineState::unreadCache).
MachineView LoadSettings();

// Runs `change` on the machine and writes the machine back when `change`
// returns 0 and altered it. Returns what `change` returned; throws
// SimFailure 223 when the machine would grow past FBWFSIM_STATE_LIMIT_BYTES.
std::uint32_t ChangeMachine(const std::function<std::uint32_t(MachineState&)>& change);
// ChangeMachine for a change that can tell what it did in `journal`: then
// only that is appended to the file.
std::uint32_t ChangeMachineJournaled(const std::function<std::uint32_t(MachineState&, ChangeJournal&)>& change);

// Replaces whatever the file holds, a corrupt state included.
void StoreMachine(const MachineState& machine);

} // namespace fbwfsim
