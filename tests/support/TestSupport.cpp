/*
 * Helpers that undo their effects in destructors: registry values under HKEY_LOCAL_MACHINE,
 * environment variables, and temporary folders deleted with their contents. Plain functions give
 * the running program's paths and read or write whole files.
 */
#include "support/TestSupport.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <stdexcept>

#include "kx/orka/osdep/UniqueHandle.h"

namespace testsupport {

namespace {

using kx::orka::osdep::UniqueRegistryKey;

std::wstring SubKeyPath(const wchar_t* subKey)
{
    // A null or empty sub key gives the settings key itself; "Filter" gives the settings key
    // followed by "\Filter".
    std::wstring key = kSettingsKey;
    if (subKey && *subKey)
        key += std::wstring(L"\\") + subKey;
    return key;
}

} // namespace

ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, DWORD type, const void* data,
                                         DWORD bytes)
    : key(SubKeyPath(subKey)), name(valueName)
{
    UniqueRegistryKey opened;
    // Creates any missing keys on the path. A failure throws from the constructor, so no
    // destructor runs and nothing is deleted.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.Receive(),
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create registry key");
    if (RegSetValueExW(opened.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set registry value");
}

ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, DWORD value)
    : ScopedRegistryValue(subKey, valueName, REG_DWORD, &value, sizeof value)
{
}

// The byte count includes the terminating NUL: "ab" takes (2 + 1) * 2 = 6 bytes.
ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text)
    : ScopedRegistryValue(subKey, valueName, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)))
{
}

ScopedRegistryValue::~ScopedRegistryValue()
{
    UniqueRegistryKey opened;
    // Only the value is deleted; keys the constructor created stay. A key that cannot be opened is
    // skipped silently.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, opened.Receive()) == ERROR_SUCCESS)
        RegDeleteValueW(opened.Get(), name.c_str());
}

void WipeSettings()
{
    // Deletes the whole subtree. The result is ignored, so a key that is already missing is no
    // error.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey);
}

ScratchDirectory::ScratchDirectory()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A process-wide counter; together with the process id it makes each name new. A name that
    // already exists moves on to the next number.
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[MAX_PATH + 64];
        swprintf(name, sizeof name / sizeof name[0], L"%lskx-test-%lu-%u", temp, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryW(name, nullptr)) {
            path = name;
            return;
        }
        // Only an existing name leads to another try; any other failure throws.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create scratch directory");
    }
}

ScratchDirectory::~ScratchDirectory()
{
    std::wstring from = path;
    // pFrom is a list of paths ended by an empty one; c_str supplies the second NUL after the
    // pushed one.
    from.push_back(L'\0'); // double NUL ends the list
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    // No confirmation and no error UI, and the result is ignored: a folder that cannot be removed
    // is left in place.
    SHFileOperationW(&operation);
}

std::wstring EnvironmentVariable(const wchar_t* name)
{
    // With no buffer, the call returns the size needed including the terminator; 0 is taken as
    // unset.
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], needed);
    // On success the length excludes the terminator, so "abc" gives needed 4, length 3, size 3. A
    // value that grew between the two calls leaves length not below needed and the result empty.
    value.resize(length < needed ? length : 0);
    return value;
}

// had is read apart from previous because the empty text EnvironmentVariable gives cannot
// distinguish an unset variable.
ScopedEnvironment::ScopedEnvironment(const wchar_t* variable, const wchar_t* value)
    : name(variable), previous(EnvironmentVariable(variable)), had(GetEnvironmentVariableW(variable, nullptr, 0) > 0)
{
    SetEnvironmentVariableW(variable, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Restores the previous value, or removes the variable when it was not set before.
    SetEnvironmentVariableW(name.c_str(), had ? previous.c_str() : nullptr);
}

std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring ProgramDirectory()
{
    const std::wstring path = ProgramPath();
    // Everything before the last backslash, so the folder has no trailing backslash.
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring ProgramFile(const std::wstring& name)
{
    return ProgramDirectory() + L"\\" + name;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file)
        return bytes;
    char buffer[65536];
    // Reads in 64 KiB chunks until fread returns 0.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        throw std::runtime_error("cannot write file");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

} // namespace testsupport
