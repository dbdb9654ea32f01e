/*
 * Tests how SharedLibrary turns a name into a module file name, fails when a library or an export
 * is missing, keeps one module reference per loaded object, and chooses the folder a module comes
 * from. The helpers change the machine for one scope only: PlantedModule copies a program file
 * under another name and deletes it again, and ScopedCurrentDirectory moves the current folder and
 * moves it back. The second constructor argument decides whether destroying the object drops its
 * reference, as the cases with true and false show. GetSymbol returns null for a missing symbol
 * when its second argument is true, and throws WinError otherwise.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/SharedLibrary.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "support/ProgramFolder.h"
#include "support/TestSupport.h"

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
    // Only asks whether the process has the module mapped; GetModuleHandleW adds no reference of
    // its own.
    return GetModuleHandleW(name) != nullptr;
}
std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    // Empty if the call fails, since the buffer starts zeroed.
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// A copy of a module under another name, removed when the scope ends.
class PlantedModule {
public:
    PlantedModule(const wchar_t* original, const std::wstring& folder, const wchar_t* name)
        : path(testsupport::CopyInto(testsupport::ProgramFile(original), folder, name))
    {
    }
    // In each case the planted modules are declared before the library, so the library is
    // destroyed first and its file is no longer mapped when it is deleted.
    ~PlantedModule() { DeleteFileW(path.c_str()); }
    PlantedModule(const PlantedModule&) = delete;
    PlantedModule& operator=(const PlantedModule&) = delete;
    const std::wstring& Path() const { return path; }

private:
    std::wstring path;
};

class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::wstring& folder)
    {
        // Saved before the change so the destructor can go back to it.
        GetCurrentDirectoryW(MAX_PATH, previous);
        REQUIRE(SetCurrentDirectoryW(folder.c_str()));
    }
    ~ScopedCurrentDirectory() { SetCurrentDirectoryW(previous); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    wchar_t previous[MAX_PATH] = {};
};
} // namespace

TEST_CASE("module names gain .dll only when their file part has no extension")
{
    CHECK(Normalised(L"fbwflib") == L"fbwflib.dll");
    // The dot is in the folder part; the file part lib has none, so .dll is added.
    CHECK(Normalised(L"dir.old\\lib") == L"dir.old\\lib.dll");
    CHECK(Normalised(L"lib.bin") == L"lib.bin");
    // An empty file part, as after a drive or a trailing backslash, is left alone.
    CHECK(Normalised(L"C:") == L"C:");
    CHECK(Normalised(L"C:\\dir\\") == L"C:\\dir\\");
    CHECK(Normalised(L"") == L"");
    // A forward slash separates folders too.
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
    // The counts below mean anything only if nothing else in the process has loaded the module.
    REQUIRE_FALSE(IsModuleLoaded(L"vara.dll"));
    {
        SharedLibrary first(TaskString("vara"), true, false);
        REQUIRE(first.IsLoaded());
        {
            const SharedLibrary copy(first);
            CHECK(copy.IsLoaded());
        }
        // The copy's reference is gone, yet the one held by first keeps the module loaded.
        CHECK(IsModuleLoaded(L"vara.dll"));
        SharedLibrary other(TaskString(""), true, false);
        other = first;
        CHECK(other.IsLoaded());
        first.Unload();
        CHECK_FALSE(first.IsLoaded());
        // other still holds the reference it took on assignment.
        CHECK(IsModuleLoaded(L"vara.dll"));
    }
    CHECK_FALSE(IsModuleLoaded(L"vara.dll"));

    {
        // With false the destructor leaves its reference behind, so the module stays loaded after
        // the scope.
        const SharedLibrary kept(TaskString("vara"), false, false);
        CHECK(kept.IsLoaded());
    }
    CHECK(IsModuleLoaded(L"vara.dll"));
    // Drops that reference by hand so the module is not left loaded for later cases.
    FreeLibrary(GetModuleHandleW(L"vara.dll"));
}

TEST_CASE("a module is taken from the system folder, else from beside the executable, never from elsewhere")
{
    SUBCASE("the system folder comes first")
    {
        const PlantedModule inSystem(L"vara.dll", SystemFolder(), L"kx-both-places.dll");
        const PlantedModule besideProgram(L"fbwflib.dll", testsupport::ProgramDirectory(), L"kx-both-places.dll");
        const SharedLibrary library(TaskString("kx-both-places"), true, false);
        REQUIRE(library.IsLoaded());
        CHECK(library.GetSymbol(TaskString("HxNewHandleClr"), true) != nullptr);
        // Both copies carry one name, so the file path is what tells them apart.
        CHECK(ModulePath(GetModuleHandleW(L"kx-both-places.dll")) == inSystem.Path());
    }
    SUBCASE("then the executable's folder")
    {
        const SharedLibrary library(TaskString("vara"), true, false);
        REQUIRE(library.IsLoaded());
        CHECK(ModulePath(GetModuleHandleW(L"vara.dll")) == testsupport::ProgramDirectory() + L"\\vara.dll");
    }
    SUBCASE("neither the current folder nor PATH")
    {
        const testsupport::ProgramFolder elsewhere;
        elsewhere.Add(L"vara.dll", L"kx-planted.dll");
        const ScopedCurrentDirectory current(elsewhere.Path());
        const std::wstring path = elsewhere.Path() + L";" + testsupport::EnvironmentVariable(L"PATH");
        const testsupport::ScopedEnvironment searched(L"PATH", path.c_str());
        // The system's own search would find it.
        REQUIRE(kx::orka::osdep::UniqueModule(LoadLibraryW(L"kx-planted.dll")).Get() != nullptr);

        // The LoadLibraryW module above is a temporary, released at the end of its statement, so a
        // module found now could only have been loaded by this constructor.
        const SharedLibrary library(TaskString("kx-planted"), true, false);
        CHECK_FALSE(library.IsLoaded());
        CHECK(GetModuleHandleW(L"kx-planted.dll") == nullptr);
    }
}
