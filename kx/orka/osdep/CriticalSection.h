/*
 * CriticalSection owns its structure from construction to destruction and cannot be copied, since
 * a CRITICAL_SECTION must stay at one address. ScopedLock enters in its constructor and leaves in
 * its destructor, so every exit from the scope leaves the section, exceptions included.
 */
#pragma once
// A process-wide Win32 critical section and its scoped lock.
#include <windows.h>

namespace kx::orka::osdep {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    ~CriticalSection() { DeleteCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section); }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : section(section) { section.Enter(); }
    ~ScopedLock() { section.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    // A reference, so the section must outlive the lock.
    CriticalSection& section;
};

} // namespace kx::orka::osdep
