// The event a process asked to have signalled when the free cache drops
// below a mark. The filter keeps its own duplicate of the caller's handle
// until another event takes its place or the machine restarts.
#pragma once
#include <cstdint>

namespace fbwfsim {

// Keeps a duplicate of `event`; throws SimFailure when it cannot be duplicated.
void RegisterThresholdEvent(std::uint32_t megabytes, void* event);
void DropThresholdEvent();
// Signals the event when the free cache has just gone below the mark.
void NotifyFreeCacheChange(std::uint64_t freeBefore, std::uint64_t freeAfter);

} // namespace fbwfsim
