/*
 * Tests reading DWORDs and strings through RegKey and the lookup of the shared application-data
 * folder. ScopedRegistryValue writes a value of a chosen type and byte count for the length of a
 * scope. Each case then checks one of three outcomes: what RegKey returns, the default it returns
 * when told not to throw, or the exception it throws together with that exception's stamped
 * location and system error. Later cases open keys that are missing, created or remote, and check
 * the installer record against the shell's folder.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "Catch.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/GetCommonAppDataDirectory.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/RegKey.h"
#include "support/TestSupport.h"

using kx::orka::TaskWString;
using namespace kx::orka::osdep;
using testsupport::ScopedRegistryValue;
namespace ex = kx::orka::exception;

namespace {

constexpr const wchar_t* kSubKey = L"Common\\Tests";

// Copies the characters from Begin to End so the result can be compared with wide literals.
std::wstring Text(const TaskWString& s)
{
    return std::wstring(s.Begin(), s.End());
}

// The shell's common application-data folder is the reference for the fallback cases. REQUIRE
// stops the case if the shell call fails.
std::wstring ShellCommonAppData()
{
    wchar_t path[MAX_PATH];
    REQUIRE(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK);
    return path;
}

} // namespace

TEST_CASE("a DWORD is read only when it is a REG_DWORD of four bytes")
{
    const DWORD seven = 7;
    const unsigned long long wide = 9;
    // The same number is stored four ways: as a proper four-byte REG_DWORD, as the same bytes
    // typed REG_BINARY, as eight bytes typed REG_DWORD, and as a string.
    ScopedRegistryValue good(kSubKey, L"Good", seven);
    ScopedRegistryValue binary(kSubKey, L"Binary", REG_BINARY, &seven, 4);
    ScopedRegistryValue tooLong(kSubKey, L"TooLong", REG_DWORD, &wide, 8);
    ScopedRegistryValue text(kSubKey, L"Text", L"7");
    // The key is opened read-only without creating it.
    const RegKey key(RegKey::Root::LocalMachine, kSubKey, true, false);

    CHECK(key.GetDWORD(L"Good") == 7u);
    // When a valid value is present, it is returned even if a default is given and throwing is
    // off.
    CHECK(key.GetDWORD(L"Good", 5, false) == 7u);

    const struct {
        const wchar_t* name;
        std::uint32_t line;
    } refused[] = {{L"Binary", 412}, {L"TooLong", 418}, {L"Text", 412}, {L"Missing", 421}};
    for (const auto& row : refused) {
        CAPTURE(Text(row.name));
        // With throwing off, each refused value gives the default. With throwing on, a wrong type,
        // a wrong size and a missing value each have a stamped location of their own.
        CHECK(key.GetDWORD(row.name, 5, false) == 5u);
        const auto e = CaughtFrom<ex::Exception>([&] { key.GetDWORD(row.name); });
        REQUIRE(e);
        CHECK(e->GetLine() == row.line);
        CHECK(std::string(e->GetFile()) == "kx\\orka\\osdep\\RegKey");
    }
    // A missing value throws a WinError that carries the system's error code.
    const auto missing = CaughtFrom<WinError>([&] { key.GetDWORD(L"Missing"); });
    REQUIRE(missing);
    CHECK(missing->GetOSErrorCode() == ERROR_FILE_NOT_FOUND);
}

TEST_CASE("a string is read as stored, up to its first NUL")
{
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    const wchar_t embedded[] = L"one\0two";
    const wchar_t oddBytes[] = L"xy";
    const DWORD number = 3;
    ScopedRegistryValue plain(kSubKey, L"Plain", L"C:\\Data");
    // The 18 bytes are the eight characters of the text plus its NUL. The value is read back
    // unexpanded.
    ScopedRegistryValue expand(kSubKey, L"Expand", REG_EXPAND_SZ, L"%TEMP%\\x", 18);
    // No NUL is stored, yet the read still ends after "abc".
    ScopedRegistryValue noNul(kSubKey, L"NoNul", REG_SZ, unterminated, sizeof unterminated);
    // sizeof covers the whole array, including the embedded NUL, so the reader must stop at the
    // first NUL.
    ScopedRegistryValue inner(kSubKey, L"Inner", REG_SZ, embedded, sizeof embedded);
    // Five bytes are the two characters plus half of the NUL. The odd byte is dropped and "xy" is
    // read.
    ScopedRegistryValue odd(kSubKey, L"Odd", REG_SZ, oddBytes, 5);
    // Zero bytes are stored, which must read back as an empty string.
    ScopedRegistryValue empty(kSubKey, L"Empty", REG_SZ, L"", 0);
    ScopedRegistryValue dword(kSubKey, L"Number", number);
    const RegKey key(RegKey::Root::LocalMachine, kSubKey, true, false);

    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } rows[] = {{L"Plain", L"C:\\Data"}, {L"Expand", L"%TEMP%\\x"}, {L"NoNul", L"abc"},
                {L"Inner", L"one"},      {L"Odd", L"xy"},           {L"Empty", L""}};
    for (const auto& row : rows) {
        CAPTURE(Text(row.name));
        CHECK(Text(key.GetString(row.name)) == row.text);
    }

    const TaskWString fallback(L"default");
    // A value of the wrong type gives the fallback when not throwing. A null fallback for a
    // missing value gives an empty string.
    CHECK(Text(key.GetString(L"Number", &fallback, false)) == L"default");
    CHECK(Text(key.GetString(L"Missing", nullptr, false)) == L"");
    // With throwing on, a wrong type throws InvalidOperation and a missing value throws WinError,
    // each from its own location.
    const auto wrongType = CaughtFrom<ex::InvalidOperation>([&] { key.GetString(L"Number"); });
    REQUIRE(wrongType);
    CHECK(wrongType->GetLine() == 329u);
    const auto missing = CaughtFrom<WinError>([&] { key.GetString(L"Missing"); });
    REQUIRE(missing);
    CHECK(missing->GetLine() == 335u);
}

TEST_CASE("keys that cannot be opened throw the system's error")
{
    // Opening a key that does not exist fails with the system's ERROR_FILE_NOT_FOUND and also
    // carries the library's own error code, which is checked as well.
    const auto missing =
        CaughtFrom<WinError>([] { RegKey(RegKey::Root::LocalMachine, L"Common\\Nowhere", true, false); });
    REQUIRE(missing);
    CHECK(missing->GetLine() == 191u);
    CHECK(missing->GetOSErrorCode() == ERROR_FILE_NOT_FOUND);
    CHECK(missing->GetErrorCode() == 7);

    // A root value outside the enumeration also throws WinError instead of opening anything.
    CHECK(CaughtFrom<WinError>([] { RegKey(static_cast<RegKey::Root>(9), L"Common", true, false); }));

    // Creating makes the key, which can then be opened read-only; a prefix of
    // its own replaces the default one.
    {
        // The flags here ask for creation. The key stays in the registry after the scope closes
        // the handle.
        RegKey created(RegKey::Root::LocalMachine, L"Common\\Made", false, true);
    }
    CHECK_FALSE(CaughtFrom<WinError>([] { RegKey(RegKey::Root::LocalMachine, L"Common\\Made", true, false); }));
    // This open spells the path with an explicit prefix in place of the default, and it must reach
    // the key made just above.
    CHECK_FALSE(CaughtFrom<WinError>(
        [] { RegKey(RegKey::Root::LocalMachine, L"Velmora\\Common\\Made", true, false, L"Software\\"); }));
}

TEST_CASE("a key of a named machine is read through the remote registry")
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    REQUIRE(GetComputerNameW(name, &length));
    // Naming this computer as "\\\\name" sends the read through the remote registry back to the
    // local one.
    const std::wstring machine = std::wstring(L"\\\\") + name;
    ScopedRegistryValue value(kSubKey, L"Remote", 11);

    const RegKey key(RegKey::Root::LocalMachine, kSubKey, true, false, nullptr, machine.c_str());
    CHECK(key.GetDWORD(L"Remote") == 11u);
}

TEST_CASE("the shared application-data folder comes from the installer's record, else the shell")
{
    SUBCASE("a string record is taken as stored, an expandable one with its references expanded")
    {
        // The variable is set in this process so the REG_EXPAND_SZ rows have something to expand.
        // It is removed at the end of the subcase.
        REQUIRE(SetEnvironmentVariableW(L"KX_TEST_DATA", L"D:\\Base"));
        const struct {
            DWORD type;
            const wchar_t* stored;
            const wchar_t* folder;
        } rows[] = {
            {REG_SZ, L"D:\\Shared Data", L"D:\\Shared Data"},
            {REG_SZ, L"%KX_TEST_DATA%\\Shared", L"%KX_TEST_DATA%\\Shared"},
            {REG_EXPAND_SZ, L"%KX_TEST_DATA%\\Shared", L"D:\\Base\\Shared"},
            {REG_EXPAND_SZ, L"D:\\Shared Data", L"D:\\Shared Data"},
            {REG_EXPAND_SZ, L"%KX_NO_SUCH_VARIABLE%\\x", L"%KX_NO_SUCH_VARIABLE%\\x"},
            {REG_EXPAND_SZ, L"", L""},
        };
        for (const auto& row : rows) {
            CAPTURE(Text(row.stored));
            // The size counts the terminating NUL, at two bytes per character.
            ScopedRegistryValue record(L"Common\\Installer", L"KXPUBAPPDATADIR", row.type, row.stored,
                                       DWORD((wcslen(row.stored) + 1) * sizeof(wchar_t)));
            // REG_SZ rows come back untouched even when they hold % references. REG_EXPAND_SZ rows
            // expand known variables, leave unknown references as written and keep an empty string
            // empty.
            CHECK(Text(GetCommonAppDataDirectory()) == std::wstring(row.folder));
        }
        SetEnvironmentVariableW(L"KX_TEST_DATA", nullptr);
    }
    SUBCASE("a record of another type falls back to the shell's folder")
    {
        // A DWORD stored under the record's name is ignored. The result is then the shell's folder
        // plus a fixed subfolder.
        ScopedRegistryValue record(L"Common\\Installer", L"KXPUBAPPDATADIR", 1);
        CHECK(Text(GetCommonAppDataDirectory()) == ShellCommonAppData() + L"\\Velmora");
    }
    SUBCASE("no record falls back to the shell's folder")
    {
        CHECK(Text(GetCommonAppDataDirectory()) == ShellCommonAppData() + L"\\Velmora");
    }
}
