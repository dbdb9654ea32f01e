#include "RuntimeCopy.h"

#include <stdexcept>

namespace hostlinktest {

namespace {

// Where the optional header keeps MajorImageVersion, MinorImageVersion.
constexpr DWORD kImageVersionOffset = 4 + sizeof(IMAGE_FILE_HEADER) + 44;

void SetImageVersion(const std::wstring& path, std::uint16_t major, std::uint16_t minor)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the runtime copy");
    DWORD headerOffset = 0;
    DWORD done = 0;
    const std::uint16_t version[2] = {major, minor};
    const bool patched = SetFilePointer(file, 0x3C, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                         ReadFile(file, &headerOffset, 4, &done, nullptr) && done == 4 &&
                         SetFilePointer(file, static_cast<LONG>(headerOffset + kImageVersionOffset), nullptr,
                                        FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                         WriteFile(file, version, 4, &done, nullptr) && done == 4;
    CloseHandle(file);
    if (!patched)
        throw std::runtime_error("cannot set the image version of the runtime copy");
}

std::wstring CopiedRuntime(const std::wstring& folder, const std::wstring& name, std::uint16_t major,
                           std::uint16_t minor)
{
    const std::wstring path = folder + L"\\" + name;
    if (!CopyFileW((ProgramFolder() + L"vara.dll").c_str(), path.c_str(), FALSE))
        throw std::runtime_error("cannot copy vara.dll");
    SetImageVersion(path, major, minor);
    return path;
}

template <class Fn>
Fn Control(HMODULE module, const char* name)
{
    const Fn function = reinterpret_cast<Fn>(GetProcAddress(module, name));
    if (!function)
        throw std::runtime_error(std::string("runtime lacks ") + name);
    return function;
}

} // namespace

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

LoadedModule::LoadedModule(const std::wstring& path) : module(LoadLibraryW(path.c_str()))
{
    if (!module)
        throw std::runtime_error("cannot load a runtime module");
}

LoadedModule::~LoadedModule()
{
    Unload();
}

void LoadedModule::Unload()
{
    if (module)
        FreeLibrary(module);
    module = nullptr;
}

std::int32_t LoadedModule::CallCount(VaraFunction function) const
{
    return Control<VaraCallCountFn>(module, "VaraTest_CallCount")(function);
}

void LoadedModule::Reset() const
{
    Control<VaraResetFn>(module, "VaraTest_Reset")();
}

RuntimeCopy::RuntimeCopy(const std::wstring& folder, const std::wstring& name, std::uint16_t major,
                         std::uint16_t minor)
    : LoadedModule(CopiedRuntime(folder, name, major, minor))
{
}

} // namespace hostlinktest
