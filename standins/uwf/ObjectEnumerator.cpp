/*
 * Serves a fixed list of WBEM objects to a client in order through one cursor, `position`. The
 * cursor is guarded by `section`, so Next, Skip, Reset and Clone called from different threads see
 * one consistent place. Over is the only way to build an enumerator. Each object handed out
 * carries its own added reference. A clone shares the same objects but moves its own cursor.
 */
#include "ObjectEnumerator.h"

#include "ComGuard.h"

namespace uwfsim {

using kx::orka::osdep::ScopedLock;

ComRef<ObjectEnumerator> ObjectEnumerator::Over(std::vector<ComRef<WbemObject>> objects)
{
    return ComRef<ObjectEnumerator>(new ObjectEnumerator(std::move(objects)));
}

HRESULT ObjectEnumerator::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumWbemClassObject)
        *object = static_cast<IEnumWbemClassObject*>(this);
    else if (riid == IID_IClientSecurity)
        *object = static_cast<IClientSecurity*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT ObjectEnumerator::Reset()
{
    ScopedLock lock(section);
    position = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT ObjectEnumerator::Next(LONG, ULONG count, IWbemClassObject** out, ULONG* returned)
{
    if (!out || !returned)
        return WBEM_E_INVALID_PARAMETER;
    ScopedLock lock(section);
    ULONG given = 0;
    while (given < count && position < objects.size()) {
        // Copying into a ComRef adds a reference that Detach hands to the caller, so the list
        // keeps its own.
        out[given] = ComRef<WbemObject>(objects[position++]).Detach();
        ++given;
    }
    *returned = given;
    // Getting fewer than asked for, including none once the list is spent, returns WBEM_S_FALSE;
    // asking for zero returns WBEM_S_NO_ERROR.
    return given == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

HRESULT ObjectEnumerator::NextAsync(ULONG, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT ObjectEnumerator::Clone(IEnumWbemClassObject** copy)
{
    ClearOut(copy);
    return ComGuard([&]() -> HRESULT {
        if (!copy)
            return WBEM_E_INVALID_PARAMETER;
        ScopedLock lock(section);
        ComRef<ObjectEnumerator> clone = Over(objects);
        clone->position = position;
        *copy = clone.Detach();
        return WBEM_S_NO_ERROR;
    });
}

HRESULT ObjectEnumerator::Skip(LONG, ULONG count)
{
    ScopedLock lock(section);
    const std::size_t left = objects.size() - position;
    // The move is clamped at the end: with 3 objects left, Skip(5) moves 3 and returns
    // WBEM_S_FALSE.
    position += count < left ? count : left;
    return count <= left ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

} // namespace uwfsim
