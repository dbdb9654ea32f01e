// The built kxfbwfapi.dll as a file: what it exports, what it imports, and
// whether Windows XP can load it. The tables are read straight from the file.
#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Lower-cases byte by byte through unsigned char, because tolower of a negative char is undefined;
// Imports uses it so a table entry such as KERNEL32.dll becomes the key kernel32.dll that the
// lists below use.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// Puts each name followed by one space, so {"a", "b"} becomes "a b "; comparing two such strings
// makes a failed check print both whole lists as text.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// A 32-bit PE image as it lies on disk.
class PeFile {
public:
    // Parses the headers from the buffer it owns: the DOS header at offset 0, the NT headers at
    // e_lfanew, and the section table right after the optional header, at e_lfanew + 4 for the
    // signature + 20 for IMAGE_FILE_HEADER + SizeOfOptionalHeader; with e_lfanew 0x80 and an
    // optional header of 0xE0 bytes that is 0x178. A read past the file's end or a wrong signature
    // throws std::runtime_error, which reaches the test through Library(). headers points into
    // bytes, while the section headers are copied into sections.
    explicit PeFile(std::string image) : bytes(std::move(image))
    {
        const auto& dos = At<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE)
            throw std::runtime_error("no MZ header");
        const auto& nt = At<IMAGE_NT_HEADERS32>(static_cast<std::uint32_t>(dos.e_lfanew));
        if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
            throw std::runtime_error("not a 32-bit PE image");
        headers = &nt;
        const std::uint32_t sectionTable = static_cast<std::uint32_t>(dos.e_lfanew) + 4 + sizeof(IMAGE_FILE_HEADER) +
                                           nt.FileHeader.SizeOfOptionalHeader;
        for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i)
            sections.push_back(At<IMAGE_SECTION_HEADER>(sectionTable + i * sizeof(IMAGE_SECTION_HEADER)));
    }

    // Returns the NT headers found by the constructor; the reference lies inside this object's
    // buffer.
    const IMAGE_NT_HEADERS32& Headers() const { return *headers; }

    // Reads the name pointer table of the export directory: NumberOfNames RVAs, 4 bytes apart from
    // AddressOfNames, each resolved to its NUL-terminated text. Exports that have only an ordinal
    // are not listed, and an image without an export directory yields an empty list.
    std::vector<std::string> ExportedNames() const
    {
        const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        std::vector<std::string> names;
        if (!directory.VirtualAddress)
            return names;
        const auto& table = AtRva<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
        for (DWORD i = 0; i < table.NumberOfNames; ++i)
            names.push_back(TextAtRva(AtRva<DWORD>(table.AddressOfNames + 4 * i)));
        return names;
    }

    // Imported function names by lower-case module name; ordinals as "#n".
    std::map<std::string, std::vector<std::string>> Imports() const
    {
        const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        std::map<std::string, std::vector<std::string>> imports;
        // Walks the import descriptors from the directory's start, 20 bytes apart, until one with
        // a zero Name ends the table. A module named by two descriptors adds to the same list,
        // since operator[] finds the existing key.
        for (DWORD at = directory.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto& module = AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
            if (!module.Name)
                break;
            std::vector<std::string>& names = imports[Lower(TextAtRva(module.Name))];
            // Prefers the lookup table; without one the FirstThunk array is read instead, which in
            // the file holds the same entries.
            const DWORD thunks = module.OriginalFirstThunk ? module.OriginalFirstThunk : module.FirstThunk;
            for (DWORD slot = thunks;; slot += 4) {
                const DWORD thunk = AtRva<DWORD>(slot);
                if (!thunk)
                    break;
                // A set high bit marks an import by ordinal, kept as its low 16 bits: 0x80000010
                // gives "#16". Otherwise the thunk is the RVA of a 2-byte hint followed by the
                // name.
                if (thunk & IMAGE_ORDINAL_FLAG32)
                    names.push_back("#" + std::to_string(thunk & 0xFFFF));
                else
                    names.push_back(TextAtRva(thunk + 2)); // past the hint
            }
        }
        return imports;
    }

private:
    template <class T>
    const T& At(std::uint32_t offset) const
    {
        // Checks the offset before subtracting, so the size test cannot wrap around: an offset
        // past the end throws, and so does one that leaves fewer than sizeof(T) bytes.
        if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
            throw std::runtime_error("offset outside the file");
        return *reinterpret_cast<const T*>(bytes.data() + offset);
    }

    // Finds the section whose file data covers the RVA, the range [VirtualAddress, VirtualAddress
    // + SizeOfRawData), and moves the address by that section's PointerToRawData: RVA 0x1234 in a
    // section at 0x1000 stored from 0x400 lies at offset 0x634. An address in no section's file
    // data throws.
    std::uint32_t FileOffset(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& section : sections)
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
                return rva - section.VirtualAddress + section.PointerToRawData;
        throw std::runtime_error("address outside every section");
    }

    template <class T>
    const T& AtRva(DWORD rva) const
    {
        return At<T>(FileOffset(rva));
    }

    // Returns the bytes from the RVA's offset up to the next NUL, without it; a name that runs to
    // the end of the file throws rather than reading past it.
    std::string TextAtRva(DWORD rva) const
    {
        const std::uint32_t offset = FileOffset(rva);
        const std::size_t end = bytes.find('\0', offset);
        if (end == std::string::npos)
            throw std::runtime_error("unterminated name");
        return bytes.substr(offset, end - offset);
    }

    std::string bytes;
    const IMAGE_NT_HEADERS32* headers = nullptr;
    std::vector<IMAGE_SECTION_HEADER> sections;
};

// Parses the DLL once per process on first use; if parsing throws, the static stays unset and the
// next test tries again and fails with the same error.
const PeFile& Library()
{
    static const PeFile file(testsupport::ReadFileBytes(testsupport::ProgramFile(L"kxfbwfapi.dll")));
    return file;
}

// Every function the library imports, each checked to exist in the Windows XP
// (SP3) version of its module. A new import fails the test until someone has
// checked it and added it here.
// clang-format off
const std::map<std::string, std::set<std::string>> kAllowedImports = {
    {"kernel32.dll",
     {"CloseHandle", "CompareStringW", "CreateFileW", "CreateSemaphoreW", "DeleteCriticalSection", "DeleteFileW",
      "DisableThreadLibraryCalls", "EnterCriticalSection", "ExitProcess", "ExpandEnvironmentStringsW",
      "FileTimeToLocalFileTime", "FileTimeToSystemTime", "FormatMessageA", "FreeLibrary", "GetCPInfo",
      "GetCurrentThreadId", "GetDiskFreeSpaceExW", "GetExitCodeThread", "GetFileAttributesW", "GetFileInformationByHandle", "GetFileSize", "GetFileType",
      "GetLastError", "GetLocaleInfoA", "GetModuleFileNameA", "GetModuleFileNameW", "GetModuleHandleA",
      "GetModuleHandleW", "GetProcAddress", "GetSystemDirectoryW", "GetSystemTimeAsFileTime", "GetTempPathW",
      "InitializeCriticalSection",
      "IsDBCSLeadByte", "IsDBCSLeadByteEx", "LCMapStringW", "LeaveCriticalSection", "LoadLibraryA", "LoadLibraryExW",
      "LoadLibraryW", "LocalFree", "LockFileEx", "MultiByteToWideChar", "ReleaseSemaphore", "SetEndOfFile", "SetLastError", "Sleep",
      "TlsAlloc", "TlsFree", "TlsGetValue", "TlsSetValue", "UnlockFileEx", "VirtualProtect", "VirtualQuery", "WaitForSingleObject",
      "WideCharToMultiByte"}},
    {"advapi32.dll",
     {"RegCloseKey", "RegConnectRegistryW", "RegCreateKeyExW", "RegOpenKeyExW", "RegQueryValueExW"}},
    {"ole32.dll",
     {"CoTaskMemAlloc", "CoTaskMemFree", "CoTaskMemRealloc"}},
    {"msvcrt.dll",
     {"__mb_cur_max", "_amsg_exit", "_beginthreadex", "_chsize", "_close", "_errno", "_get_osfhandle", "_initterm", "_iob", "_localtime64", "_lock",
      "_lseek", "_open_osfhandle", "_read", "_snprintf", "_unlock", "_wmkdir", "_write", "_wsopen", "abort", "atoi",
      "calloc", "fputc", "fputs", "free", "fwrite", "iswalpha", "localeconv", "malloc", "memchr", "memcmp", "memcpy",
      "memmove", "memset", "realloc", "setlocale", "strchr", "strcmp", "strerror", "strlen", "strncmp", "vfprintf",
      "wcsftime", "wcslen"}},
};
// clang-format on

// Functions that appeared after Windows XP, which a newer toolchain or a
// careless edit pulls in most easily.
const char* const kPostXpFunctions[] = {
    "GetTickCount64",                 // Vista
    "InitOnceExecuteOnce",            // Vista
    "InitOnceBeginInitialize",        // Vista
    "AcquireSRWLockExclusive",        // Vista
    "AcquireSRWLockShared",           // Vista
    "InitializeSRWLock",              // Vista
    "InitializeConditionVariable",    // Vista
    "SleepConditionVariableCS",       // Vista
    "InitializeCriticalSectionEx",    // Vista
    "FlsAlloc",                       // Server 2003 / Vista, not XP
    "FlsGetValue",                    // Server 2003 / Vista, not XP
    "GetLocaleInfoEx",                // Vista
    "CompareStringEx",                // Vista
    "CompareStringOrdinal",           // Vista
    "LCIDToLocaleName",               // Vista
    "LocaleNameToLCID",               // Vista
    "GetUserDefaultLocaleName",       // Vista
    "AddDllDirectory",                // Windows 8 (7 with an update)
    "SetDefaultDllDirectories",       // Windows 8 (7 with an update)
    "GetSystemTimePreciseAsFileTime", // Windows 8
    "GetFinalPathNameByHandleW",      // Vista
    "CreateSymbolicLinkW",            // Vista
    "RegGetValueA",                   // Vista on 32-bit Windows
    "RegGetValueW",                   // Vista on 32-bit Windows
    "RegDeleteTreeW",                 // Vista
    "RegDeleteKeyExW",                // Vista on 32-bit Windows
    "SHGetKnownFolderPath",           // Vista
    "_localtime64_s",                 // msvcrt of Vista; XP's has none of the _s functions
    "_wsopen_s",                      // msvcrt of Vista
    "strerror_s",                     // msvcrt of Vista
};

// Modules the library must not import at all; compared against the lower-cased keys from Imports,
// so the entries here are written in lower case.
const char* const kForeignModules[] = {
    "libstdc++-6.dll", "libgcc_s_dw2-1.dll", "libgcc_s_sjlj-1.dll", "libwinpthread-1.dll", "fbwflib.dll",
    "mpr.dll",         "vara.dll",           "rezade.dll"};

} // namespace

// Both lists are sorted, so the order of the export name table does not matter, while a missing,
// extra, duplicated or decorated name still changes the joined text.
TEST_CASE("the library exports exactly the sixteen write-filter functions, the filter's kind and the four host-link "
          "entries, undecorated")
{
    std::vector<std::string> exported = Library().ExportedNames();
    std::sort(exported.begin(), exported.end());
    // clang-format off
    std::vector<std::string> expected = {
        "kx_fbwf_enable", "kx_fbwf_disable", "kx_fbwf_addVolume", "kx_fbwf_removeVolume", "kx_fbwf_commitFile",
        "kx_fbwf_restoreFile", "kx_fbwf_addExclusivePath", "kx_fbwf_removeExclusivePath",
        "kx_fbwf_setCacheSizeLimit", "kx_fbwf_setCacheCompress", "kx_fbwf_setCachePreallocate",
        "kx_fbwf_getGlobalInfomation", "kx_fbwf_getProtectedVolumes", "kx_fbwf_getExclusionsOfVolume",
        "kx_fbwf_getCacheUsage", "kx_fbwf_getEntriesInCache", "kx_fbwf_getFilterKind", "SetVARAModule", "SetVARAModuleHook",
        "SetQNRTTLSIndex", "SetQNRTTLSIndexHook"};
    // clang-format on
    std::sort(expected.begin(), expected.end());
    CHECK(Joined(exported) == Joined(expected));
}

TEST_CASE("the library imports only known Windows functions that Windows XP has")
{
    const auto imports = Library().Imports();
    // Without kernel32 the import table was not read as expected, and an empty map would pass
    // every check below.
    REQUIRE(imports.count("kernel32.dll") == 1);
    // Offenders are gathered as text so one run reports them all, each as module!function.
    std::string foreignModules, unknownModules, postXp, unchecked;
    for (const auto& module : imports) {
        for (const char* foreign : kForeignModules)
            if (module.first == foreign)
                foreignModules += module.first + " ";
        const auto allowed = kAllowedImports.find(module.first);
        if (allowed == kAllowedImports.end())
            unknownModules += module.first + " ";
        for (const std::string& function : module.second) {
            // Checked for every module, even one that is not in kAllowedImports.
            for (const char* newer : kPostXpFunctions)
                if (function == newer)
                    postXp += module.first + "!" + function + " ";
            // Only functions of known modules are listed here; an unknown module is already
            // reported whole. An import by ordinal, such as "#16", never matches a name in the
            // allowed sets and is listed too.
            if (allowed != kAllowedImports.end() && !allowed->second.count(function))
                unchecked += module.first + "!" + function + " ";
        }
    }
    CHECK(foreignModules == "");
    CHECK(unknownModules == "");
    CHECK(postXp == "");
    CHECK_MESSAGE(unchecked == "", "imports not yet checked against Windows XP");
}

// The reports' message box and the shell's folder are rare paths: a host
// that never reports never loads user32 or shell32 for the library.
TEST_CASE("the library loads shell32 and user32 when it first needs them, never with itself")
{
    // Only the static import table is read: a module named there would be loaded together with the
    // library.
    const auto imports = Library().Imports();
    CHECK(imports.count("shell32.dll") == 0);
    CHECK(imports.count("user32.dll") == 0);
}

TEST_CASE("the image is a 32-bit x86 DLL that the Windows XP loader accepts")
{
    const IMAGE_NT_HEADERS32& headers = Library().Headers();
    CHECK(headers.FileHeader.Machine == IMAGE_FILE_MACHINE_I386);
    CHECK((headers.FileHeader.Characteristics & IMAGE_FILE_DLL) != 0);
    // XP is version 5.1; it refuses images that ask for a newer system.
    const auto version = [](unsigned major, unsigned minor) { return major * 100 + minor; };
    CHECK(version(headers.OptionalHeader.MajorSubsystemVersion, headers.OptionalHeader.MinorSubsystemVersion) <=
          version(5, 1));
    CHECK(version(headers.OptionalHeader.MajorOperatingSystemVersion,
                  headers.OptionalHeader.MinorOperatingSystemVersion) <= version(5, 1));
}
