#pragma once
// The host link's process-wide settings, as a host sets them, restored to
// "nothing named" when the scope ends so that tests stay independent.
#include <windows.h>

#include "kxfbwfapi.h"

namespace hostlinktest {

class HostSettings {
public:
    HostSettings() = default;
    ~HostSettings()
    {
        SetVARAModule(nullptr);
        SetQNRTTLSIndex(TLS_OUT_OF_INDEXES);
        if (tlsIndex != TLS_OUT_OF_INDEXES)
            TlsFree(tlsIndex);
    }
    HostSettings(const HostSettings&) = delete;
    HostSettings& operator=(const HostSettings&) = delete;

    void NameModule(HMODULE module) { SetVARAModule(module); }

    // Allocates a TLS slot and hands its index to the library.
    DWORD UseTlsSlot()
    {
        if (tlsIndex == TLS_OUT_OF_INDEXES)
            tlsIndex = TlsAlloc();
        SetQNRTTLSIndex(tlsIndex);
        return tlsIndex;
    }
    void StopTlsSlot() { SetQNRTTLSIndex(TLS_OUT_OF_INDEXES); }
    // The calling thread's slot.
    void SetThreadRuntime(HMODULE module) { TlsSetValue(tlsIndex, module); }

private:
    DWORD tlsIndex = TLS_OUT_OF_INDEXES;
};

} // namespace hostlinktest
