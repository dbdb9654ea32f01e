// The answer to a query: the objects it found, handed out in order by Next,
// which says WBEM_S_FALSE once it gives fewer than asked for.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <vector>

#include "ClientSecurity.h"
#include "ComRef.h"
#include "WbemObject.h"
#include "kx/orka/osdep/CriticalSection.h"

namespace uwfsim {

class ObjectEnumerator final : public IEnumWbemClassObject, public ClientSecurity {
public:
    static ComRef<ObjectEnumerator> Over(std::vector<ComRef<WbemObject>> objects);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    UWFSIM_REFCOUNTED(ObjectEnumerator)

    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override;
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG count, IWbemObjectSink* sink) override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject** copy) override;
    HRESULT STDMETHODCALLTYPE Skip(LONG timeout, ULONG count) override;

private:
    explicit ObjectEnumerator(std::vector<ComRef<WbemObject>> objects) : objects(std::move(objects)) {}
    ~ObjectEnumerator() = default;

    kx::orka::osdep::CriticalSection section; // Next may come from several threads
    std::vector<ComRef<WbemObject>> objects;
    std::size_t position = 0;
};

} // namespace uwfsim
