#include <doctest/doctest.h>

#include <windows.h>

#include <cstdint>
#include <initializer_list>

#include "HostSettings.h"
#include "hostlink/HostFunctions.h"

extern "C" {
// StubProbe.S
extern std::uint32_t KxProbeSeen[12];
extern std::uint32_t KxProbeResult;
struct RegisterSnapshot {
    std::uint32_t eax, ebx, esi, edi, ebp, espMoved, espBeforeCall;
};
std::uint32_t KxTest_CallWithRegisters(const void* function, const std::uint32_t* arguments, RegisterSnapshot* after);
void KxTest_AfterCall();
}

TEST_CASE("through a stub the host function sees the caller's registers, arguments and return address")
{
    // The test program itself is the runtime here: it exports HxArrayResize,
    // a probe that records what it receives.
    hostlinktest::HostSettings settings;
    settings.UseTlsSlot();
    settings.SetThreadRuntime(GetModuleHandleW(nullptr));

    const std::uint32_t arguments[4] = {5, 1, 0x12345678, 0x7FFFFFFF};
    const auto stub = reinterpret_cast<const void*>(&KxStub_HxArrayResize);
    // The first call claims a cache entry, the second finds it.
    for (const std::uint32_t result : {0xC0FFEE11u, 0x80000002u}) {
        CAPTURE(result);
        KxProbeResult = result;
        RegisterSnapshot after{};
        KxTest_CallWithRegisters(stub, arguments, &after);

        const std::uint32_t* seen = KxProbeSeen;
        CHECK(seen[0] == 0xC1C1C1C1u);             // ecx
        CHECK(seen[1] == 0xD2D2D2D2u);             // edx
        CHECK(seen[2] == 0xB1B1B1B1u);             // ebx
        CHECK(seen[3] == 0x51515151u);             // esi
        CHECK(seen[4] == 0xD1D1D1D1u);             // edi
        CHECK(seen[5] == 0xEBEBEBEBu);             // ebp
        CHECK(seen[6] == after.espBeforeCall - 4); // nothing but the return address pushed
        CHECK(seen[7] == reinterpret_cast<std::uint32_t>(&KxTest_AfterCall));
        CHECK(seen[8] == arguments[0]);
        CHECK(seen[9] == arguments[1]);
        CHECK(seen[10] == arguments[2]);
        CHECK(seen[11] == arguments[3]);

        CHECK(after.eax == result);
        CHECK(after.ebx == 0xB1B1B1B1u);
        CHECK(after.esi == 0x51515151u);
        CHECK(after.edi == 0xD1D1D1D1u);
        CHECK(after.ebp == 0xEBEBEBEBu);
        CHECK(after.espMoved == 0);
    }
}
