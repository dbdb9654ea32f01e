#pragma once
// Finding the host runtime of the calling thread and resolving its functions.
#include <cstdint>

struct HINSTANCE__;

namespace hostlink {

void StoreHostModule(HINSTANCE__* module);
void StoreHostTlsIndex(std::uint32_t index);

// The calling thread's runtime module, or null.
HINSTANCE__* FindHostModule();

} // namespace hostlink
