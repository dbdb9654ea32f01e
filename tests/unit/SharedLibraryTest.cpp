#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/SharedLibrary.h"

using kx::orka::TaskString;
using kx::orka::TaskWString;
using kx::orka::osdep::SharedLibrary;
using kx::orka::osdep::WinError;

namespace {
std::wstring Normalised(const wchar_t* name)
{
    const TaskWString n = SharedLibrary::NormaliseName(TaskWString(name));
    return std::wstring(n.Begin(), n.End());
}

// A module reference count, observed by taking and dropping one reference.
bool IsModuleLoaded(const wchar_t* name)
{
    return GetModuleHandleW(name) != nullptr;
}
} // namespace

TEST_CASE("module names gain .dll only when their file part has no extension")
{
    CHECK(Normalised(L"fbwflib") == L"fbwflib.dll");
    CHECK(Normalised(L"dir.old\\lib") == L"dir.old\\lib.dll");
    CHECK(Normalised(L"lib.bin") == L"lib.bin");
    CHECK(Normalised(L"C:") == L"C:");
    CHECK(Normalised(L"C:\\dir\\") == L"C:\\dir\\");
    CHECK(Normalised(L"") == L"");
    CHECK(Normalised(L"a/b") == L"a/b.dll");
}

TEST_CASE("symbols of an unloaded or incomplete library")
{
    SUBCASE("an empty name loads nothing")
    {
        const SharedLibrary none(TaskString(""), true, false);
        CHECK_FALSE(none.IsLoaded());
        CHECK(none.GetSymbol(TaskString("x"), true) == nullptr);
        try {
            none.GetSymbol(TaskString("x"), false);
            FAIL("no failure raised");
        } catch (const WinError& e) {
            CHECK(std::string(e.what()) == "library not loaded");
            CHECK(e.GetOSErrorCode() == 9999);
            CHECK(std::string(e.GetFile()) == "kx\\orka\\osdep\\SharedLibrary");
        }
    }
    SUBCASE("a missing export carries the system's error 127")
    {
        const SharedLibrary kernel(TaskString("kernel32"), true, false);
        REQUIRE(kernel.IsLoaded());
        CHECK(kernel.GetSymbol(TaskString("GetTickCount"), false) != nullptr);
        CHECK(kernel.GetSymbol(TaskWString(L"NoSuchExport"), true) == nullptr);
        try {
            kernel.GetSymbol(TaskString("NoSuchExport"), false);
            FAIL("no failure raised");
        } catch (const WinError& e) {
            CHECK(e.GetOSErrorCode() == 127);
        }
    }
    SUBCASE("a module that cannot be found is simply not loaded")
    {
        const SharedLibrary missing(TaskString("no-such-module"), true, false);
        CHECK_FALSE(missing.IsLoaded());
    }
}

TEST_CASE("every loaded copy holds and releases a reference of its own")
{
    REQUIRE_FALSE(IsModuleLoaded(L"vara.dll"));
    {
        SharedLibrary first(TaskString("vara"), true, false);
        REQUIRE(first.IsLoaded());
        {
            const SharedLibrary copy(first);
            CHECK(copy.IsLoaded());
        }
        CHECK(IsModuleLoaded(L"vara.dll"));
        SharedLibrary other(TaskString(""), true, false);
        other = first;
        CHECK(other.IsLoaded());
        first.Unload();
        CHECK_FALSE(first.IsLoaded());
        CHECK(IsModuleLoaded(L"vara.dll"));
    }
    CHECK_FALSE(IsModuleLoaded(L"vara.dll"));

    {
        const SharedLibrary kept(TaskString("vara"), false, false);
        CHECK(kept.IsLoaded());
    }
    CHECK(IsModuleLoaded(L"vara.dll"));
    FreeLibrary(GetModuleHandleW(L"vara.dll"));
}
