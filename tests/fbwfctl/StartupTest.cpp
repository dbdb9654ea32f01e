// What every start of fbwfctl.exe loads: only the system DLLs that every
// command needs. The shell and COM, which a start would otherwise pay for,
// are found without: the common application-data folder from the shell's own
// record, the shell loaded only where the record is missing.
#include <doctest/doctest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/binding/CommonAppData.h"
#include "support/TestSupport.h"

namespace {

std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The DLLs a program's import table names, in upper case.
std::set<std::string> ImportsOf(const std::wstring& program)
{
    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    REQUIRE(image != nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::set<std::string> names;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        names.insert(name);
    }
    FreeLibrary(image);
    return names;
}

// The shell's answer, in lower case; nothing when it has none.
std::optional<std::wstring> ShellAnswer()
{
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return std::nullopt;
    return Lower(folder);
}

// The shell's record of the folder, set or removed for a scope and put back
// as it was at its end.
class ShellRecord {
public:
    ShellRecord()
    {
        REQUIRE(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, &key) == ERROR_SUCCESS);
        bytes = sizeof saved - sizeof(wchar_t);
        present = RegQueryValueExW(key, kName, nullptr, &type, reinterpret_cast<BYTE*>(saved), &bytes) == ERROR_SUCCESS;
    }
    ~ShellRecord()
    {
        if (present)
            RegSetValueExW(key, kName, 0, type, reinterpret_cast<const BYTE*>(saved), bytes);
        else
            RegDeleteValueW(key, kName);
        RegCloseKey(key);
    }
    ShellRecord(const ShellRecord&) = delete;
    ShellRecord& operator=(const ShellRecord&) = delete;

    // A type of 0 removes the record.
    void Set(DWORD valueType, const std::wstring& value) const
    {
        RegDeleteValueW(key, kName);
        if (valueType != 0)
            REQUIRE(RegSetValueExW(key, kName, 0, valueType, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
    }

private:
    static constexpr const wchar_t* kName = L"Common AppData";
    HKEY key = nullptr;
    bool present = false;
    DWORD type = 0, bytes = 0;
    wchar_t saved[MAX_PATH] = {};
};

} // namespace

TEST_CASE("fbwfctl.exe loads neither the shell nor COM when it starts")
{
    const std::set<std::string> imports = ImportsOf(testsupport::ProgramFile(L"fbwfctl.exe"));
    INFO(imports.size());
    CHECK(imports.count("KERNEL32.DLL") == 1); // the table was read
    CHECK(imports.count("SHELL32.DLL") == 0);
    CHECK(imports.count("OLE32.DLL") == 0);
}

TEST_CASE("the common application-data folder is the shell's, whatever its record holds")
{
    const testsupport::ScratchDirectory elsewhere;
    const ShellRecord record;
    struct Case {
        const char* what;
        DWORD type; // 0: no record
        std::wstring value;
    };
    const Case cases[] = {
        {"the record with a reference, as Windows writes it", REG_EXPAND_SZ, L"%ProgramData%"},
        {"the record as a plain path elsewhere", REG_SZ, elsewhere.Path()},
        {"no record", 0, L""},
        {"an empty record", REG_SZ, L""},
        {"a reference to nothing", REG_EXPAND_SZ, L"%KX_NO_SUCH_VARIABLE%\\Data"},
    };
    for (const Case& c : cases) {
        INFO(c.what);
        record.Set(c.type, c.value);
        const std::optional<std::wstring> found = fbwfctl::CommonAppDataFolder();
        record.Set(c.type, c.value); // as the shell may have rewritten it
        const std::optional<std::wstring> shell = ShellAnswer();
        REQUIRE(found.has_value() == shell.has_value());
        if (found)
            CHECK(fbwfctltest::Utf8(Lower(*found)) == fbwfctltest::Utf8(*shell));
    }
}
