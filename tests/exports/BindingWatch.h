#pragma once
// Watches the library's binding to the write filter from inside a fresh
// process: the library's own GetProcAddress is replaced before its first
// call, so every lookup of a write-filter function is seen, and a few
// functions are handed out wrapped, to see how the library calls them.
#include <windows.h>

namespace exports {

// Call before the first export call of the process.
void WatchTheBinding();

// Lookups of FbwfEnableFilter; each takes a moment, so that a second thread
// arrives while a first call is still building the binding.
LONG EnableFilterLookups();

// Find calls that came from one thread while another thread's enumeration
// was open.
LONG InterleavedFindCalls();

// Whether the last FbwfCommitFile call got null pointers for its texts.
struct TextPointers {
    bool volumeNull;
    bool pathNull;
};
TextPointers LastCommitTexts();

} // namespace exports
