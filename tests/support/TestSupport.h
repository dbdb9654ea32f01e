#pragma once
// Shared helpers of the test programs.
#include <windows.h>

#include <cstdint>
#include <string>

namespace testsupport {

// The registry key of the library's settings; wiped when a program starts.
inline constexpr const wchar_t* kSettingsKey = L"Software\\Velmora";

// Sets a value under HKLM\Software\Velmora\<subKey> for the scope's life,
// deleting it afterwards.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(const wchar_t* subKey, const wchar_t* name, DWORD type, const void* data, DWORD bytes);
    ScopedRegistryValue(const wchar_t* subKey, const wchar_t* name, DWORD value);
    ScopedRegistryValue(const wchar_t* subKey, const wchar_t* name, const wchar_t* text);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

private:
    std::wstring key;
    std::wstring name;
};

// Removes HKLM\Software\Velmora and everything below it.
void WipeSettings();

// A new empty folder under the temporary folder, removed with its contents
// when the scope ends.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::wstring& Path() const { return path; }
    std::wstring File(const wchar_t* name) const { return path + L"\\" + name; }

private:
    std::wstring path;
};

// Sets an environment variable (null removes it) for the scope's life; the
// processes started meanwhile inherit it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name;
    std::wstring previous;
    bool had;
};

// The variable's value; empty when it is not set.
std::wstring EnvironmentVariable(const wchar_t* name);

// The running test program, and its folder (the build's bin folder, unless
// the program is a copy started elsewhere) without a trailing backslash.
std::wstring ProgramPath();
std::wstring ProgramDirectory();
// A file of the program's folder, by its name or its path below the folder.
std::wstring ProgramFile(const std::wstring& name);

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

} // namespace testsupport
