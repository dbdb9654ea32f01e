/*
 * Holds the process's single open find enumeration and the memory-short switch behind one critical
 * section, so that threads share them. A fetch takes a copy with OpenedEnumeration, reads from
 * that copy's files, then calls AdvanceEnumeration.
 */
#include "FindEnumeration.h"

#include "kx/orka/osdep/CriticalSection.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;

CriticalSection section;
std::optional<Enumeration> enumeration;
bool memoryShort = false;

} // namespace

void OpenEnumeration(const std::wstring& volume, CachedFiles files)
{
    ScopedLock lock(section);
    enumeration = Enumeration{volume, 0, std::move(files)};
}

void CloseEnumeration()
{
    ScopedLock lock(section);
    enumeration.reset();
}

std::optional<Enumeration> OpenedEnumeration()
{
    ScopedLock lock(section);
    return enumeration;
}

void AdvanceEnumeration(const Enumeration& fetched)
{
    ScopedLock lock(section);
    // The shared pointers are compared, not the vectors, so an enumeration that was reopened,
    // closed or already advanced meanwhile stays as it is.
    if (enumeration && enumeration->volume == fetched.volume && enumeration->position == fetched.position &&
        enumeration->files == fetched.files)
        enumeration->position = fetched.position + 1;
}

void SetEnumerationMemoryShort(bool isShort)
{
    ScopedLock lock(section);
    memoryShort = isShort;
}

bool EnumerationMemoryShort()
{
    ScopedLock lock(section);
    return memoryShort;
}

} // namespace fbwfsim
