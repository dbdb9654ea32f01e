#include "support/TestSupport.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

std::wstring SubKeyPath(const wchar_t* subKey)
{
    std::wstring key = kSettingsKey;
    if (subKey && *subKey)
        key += std::wstring(L"\\") + subKey;
    return key;
}

} // namespace

ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                                         const void* data, DWORD bytes)
    : key(SubKeyPath(subKey)), name(valueName)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create registry key");
    const LONG result = RegSetValueExW(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS)
        throw std::runtime_error("cannot set registry value");
}

ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, DWORD value)
    : ScopedRegistryValue(subKey, valueName, REG_DWORD, &value, sizeof value)
{
}

ScopedRegistryValue::ScopedRegistryValue(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text)
    : ScopedRegistryValue(subKey, valueName, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)))
{
}

ScopedRegistryValue::~ScopedRegistryValue()
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &opened) == ERROR_SUCCESS) {
        RegDeleteValueW(opened, name.c_str());
        RegCloseKey(opened);
    }
}

void WipeSettings()
{
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey);
}

ScratchDirectory::ScratchDirectory()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[MAX_PATH + 64];
        swprintf(name, sizeof name / sizeof name[0], L"%lskx-test-%lu-%u", temp, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryW(name, nullptr)) {
            path = name;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create scratch directory");
    }
}

ScratchDirectory::~ScratchDirectory()
{
    std::wstring from = path;
    from.push_back(L'\0'); // double NUL ends the list
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&operation);
}

std::wstring EnvironmentVariable(const wchar_t* name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], needed);
    value.resize(length < needed ? length : 0);
    return value;
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* variable, const wchar_t* value)
    : name(variable), previous(EnvironmentVariable(variable)), had(GetEnvironmentVariableW(variable, nullptr, 0) > 0)
{
    SetEnvironmentVariableW(variable, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    SetEnvironmentVariableW(name.c_str(), had ? previous.c_str() : nullptr);
}

std::wstring ProgramDirectory()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory = path;
    return directory.substr(0, directory.find_last_of(L'\\'));
}

DWORD RunProcess(const std::wstring& commandLine, DWORD timeoutMs)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start process");
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 0xFFFFFFFF);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return bytes;
    char buffer[65536];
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
