#pragma once
// The protected volumes and a volume's exclusions, as the write filter lists
// them: a size query, then the fetch of a buffer of NUL-terminated names.
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/strata/fbwf/NameSet.h"

namespace kx::strata::fbwf {

void ReadVolumeList(NameSet& volumes, std::uint32_t currentSession);
void ReadExclusionList(const wchar_t* volume, NameSet& exclusions, std::uint32_t currentSession);

} // namespace kx::strata::fbwf
