#pragma once
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// The machine's shared application-data folder: the installer's record in
// the registry, expanded when it is a REG_EXPAND_SZ, else the shell's common
// folder with "Velmora", else (after a release assert) a folder under the
// temporary directory. Never throws for a missing or malformed registry entry.
TaskWString GetCommonAppDataDirectory();

} // namespace kx::orka::osdep
