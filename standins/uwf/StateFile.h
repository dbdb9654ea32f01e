// Where the simulated UWF machine lives between calls: one text file shared
// by every process of the computer, read on each call and written anew on
// each change under a named mutex, so that no two processes interleave their
// read-modify-write. A write goes to a new file beside the state, which then
// replaces it in one step: a crash never leaves half a state behind.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Machine.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace uwfsim {

// Overrides where the state lives; null or empty returns to the default.
void SetStatePathOverride(const wchar_t* path);

// The override, else the variable UWFSIM_STATE, read now, else the common
// application data folder's Velmora\UwfSimulator\state.txt.
std::wstring StatePath();

// The machine as the file holds it, read under the machine's lock; no file
// is a fresh machine. Throws
// SimFailure 1392 (ERROR_FILE_CORRUPT) for a file that is not a state.
Machine LoadMachine();

// Runs `change` on the machine and writes it back when it changed, whatever
// `change` returned; returns what `change` returned.
template <class Change>
auto ChangeMachine(Change change);

// Replaces whatever the file holds; the caller holds the machine's lock.
void StoreMachine(const Machine& machine);

// Holds the machine's mutex for one read-modify-write.
class MachineLock {
public:
    MachineLock();
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

private:
    kx::orka::osdep::UniqueKernelHandle mutex;
};

template <class Change>
auto ChangeMachine(Change change)
{
    MachineLock lock;
    Machine machine = LoadMachine();
    const std::wstring before = FormatMachine(machine);
    auto result = change(machine);
    if (FormatMachine(machine) != before)
        StoreMachine(machine);
    return result;
}

} // namespace uwfsim
