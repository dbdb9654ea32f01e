/*
 * Makes the runtime copies that the host-link tests load. CopiedRuntime copies vara.dll from the
 * program folder under the given folder and name, and SetImageVersion rewrites the image version
 * in the copy's PE header. RuntimeCopy then loads the result through LoadedModule's path
 * constructor. CallCount and Reset bind the test exports of the loaded module itself, so each copy
 * answers for its own state.
 */
#include "RuntimeCopy.h"

#include <stdexcept>

#include "support/ExportBinder.h"
#include "support/ProgramFolder.h"
#include "support/TestSupport.h"

namespace hostlinktest {

namespace {

// Where the optional header keeps MajorImageVersion, MinorImageVersion.
constexpr DWORD kImageVersionOffset = 4 + sizeof(IMAGE_FILE_HEADER) + 44;

void SetImageVersion(const std::wstring& path, std::uint16_t major, std::uint16_t minor)
{
    const kx::orka::osdep::UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        throw std::runtime_error("cannot open the runtime copy");
    DWORD headerOffset = 0;
    DWORD done = 0;
    const std::uint16_t version[2] = {major, minor};
    // Offset 0x3C holds e_lfanew, the file offset of the NT headers; the two version words are
    // then written major first, and any failed seek, read or short write throws.
    const bool patched = SetFilePointer(file.Get(), 0x3C, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                         ReadFile(file.Get(), &headerOffset, 4, &done, nullptr) && done == 4 &&
                         SetFilePointer(file.Get(), static_cast<LONG>(headerOffset + kImageVersionOffset), nullptr,
                                        FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                         WriteFile(file.Get(), version, 4, &done, nullptr) && done == 4;
    if (!patched)
        throw std::runtime_error("cannot set the image version of the runtime copy");
}

std::wstring CopiedRuntime(const std::wstring& folder, const std::wstring& name, std::uint16_t major,
                           std::uint16_t minor)
{
    const std::wstring path = testsupport::CopyInto(testsupport::ProgramFile(L"vara.dll"), folder, name);
    SetImageVersion(path, major, minor);
    return path;
}

} // namespace

LoadedModule::LoadedModule(const wchar_t* name) : LoadedModule(testsupport::ProgramFile(name)) {}

LoadedModule::LoadedModule(const std::wstring& path) : module(testsupport::LoadModule(path)) {}

std::int32_t LoadedModule::CallCount(VaraFunction function) const
{
    return KX_BIND_EXPORT(Handle(), VaraTest_CallCount)(function);
}

void LoadedModule::Reset() const
{
    KX_BIND_EXPORT(Handle(), VaraTest_Reset)();
}

RuntimeCopy::RuntimeCopy(const std::wstring& folder, const std::wstring& name, std::uint16_t major, std::uint16_t minor)
    : LoadedModule(CopiedRuntime(folder, name, major, minor))
{
}

} // namespace hostlinktest
