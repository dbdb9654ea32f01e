// A host learns what the library was told by patching the hook exports in
// memory: the setters must run the code at those exported addresses.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "exports/ExportsHarness.h"

using namespace exports;

namespace {

// What the patched hooks received.
int moduleHookCalls = 0;
HMODULE moduleSeen = nullptr;
int indexHookCalls = 0;
DWORD indexSeen = 0;

void __cdecl CountModuleHook(HMODULE module)
{
    ++moduleHookCalls;
    moduleSeen = module;
}

void __cdecl CountIndexHook(DWORD index)
{
    ++indexHookCalls;
    indexSeen = index;
}

// The start of a function overwritten with a jump elsewhere, as a host
// patches a hook; the original bytes come back when the scope ends.
class CodePatch {
public:
    CodePatch(void* function, const void* replacement) : code(static_cast<unsigned char*>(function))
    {
        REQUIRE(VirtualProtect(code, kJumpBytes, PAGE_EXECUTE_READWRITE, &protection));
        std::memcpy(saved, code, kJumpBytes);
        const std::int32_t distance = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(replacement) -
                                                                reinterpret_cast<std::uintptr_t>(code + kJumpBytes));
        code[0] = 0xE9; // jmp rel32
        std::memcpy(code + 1, &distance, sizeof distance);
        FlushInstructionCache(GetCurrentProcess(), code, kJumpBytes);
    }
    ~CodePatch()
    {
        std::memcpy(code, saved, kJumpBytes);
        FlushInstructionCache(GetCurrentProcess(), code, kJumpBytes);
        VirtualProtect(code, kJumpBytes, protection, &protection);
    }
    CodePatch(const CodePatch&) = delete;
    CodePatch& operator=(const CodePatch&) = delete;

private:
    static constexpr std::size_t kJumpBytes = 5;
    unsigned char* code;
    unsigned char saved[kJumpBytes];
    DWORD protection = 0;
};

template <class Fn>
Fn Export(const char* name)
{
    Api();
    const FARPROC function = GetProcAddress(GetModuleHandleW(L"kxfbwfapi.dll"), name);
    REQUIRE(bool(function));
    return reinterpret_cast<Fn>(function);
}

} // namespace

TEST_CASE("the setters call their hook exports, so a host that patches a hook sees every value")
{
    const auto setModule = Export<void(__cdecl*)(HMODULE)>("SetVARAModule");
    const auto setIndex = Export<void(__cdecl*)(DWORD)>("SetQNRTTLSIndex");
    const HMODULE runtime = GetModuleHandleW(L"vara.dll");
    const DWORD index = TlsAlloc(); // its slot stays empty: the named module serves
    REQUIRE(index != TLS_OUT_OF_INDEXES);
    {
        const CodePatch moduleHook(Export<void*>("SetVARAModuleHook"), reinterpret_cast<void*>(&CountModuleHook));
        const CodePatch indexHook(Export<void*>("SetQNRTTLSIndexHook"), reinterpret_cast<void*>(&CountIndexHook));

        setModule(runtime);
        CHECK(moduleHookCalls == 1);
        CHECK(moduleSeen == runtime);
        CHECK(indexHookCalls == 0);

        setIndex(index);
        CHECK(indexHookCalls == 1);
        CHECK(indexSeen == index);
        CHECK(moduleHookCalls == 1);

        setModule(nullptr);
        setIndex(TLS_OUT_OF_INDEXES);
        CHECK(moduleHookCalls == 2);
        CHECK(moduleSeen == nullptr);
        CHECK(indexHookCalls == 2);
        CHECK(indexSeen == TLS_OUT_OF_INDEXES);
    }
    TlsFree(index);
}
