/*
 * Owns a host array of string handles together with each element it holds. Fill and the destructor
 * both free the elements first through FreeElements, which sets the count to 0 so no element is
 * freed twice. The base destructor then frees the array handle.
 */
#include "hostclient/HostStringArray.h"

namespace hostclient {

HostStringArray::HostStringArray(const HostRuntime& runtime) : HostHandle(runtime, runtime.New<KxHostStringArray>(4)) {}

HostStringArray::~HostStringArray()
{
    FreeElements();
}

std::vector<std::string> HostStringArray::Texts(const std::string& missing) const
{
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < Count(); ++i)
        texts.push_back(Element(i) ? At(i) : missing);
    return texts;
}

std::vector<std::wstring> HostStringArray::Utf16Texts() const
{
    std::vector<std::wstring> texts;
    for (std::int32_t i = 0; i < Count(); ++i)
        texts.push_back(Utf16At(i));
    return texts;
}

void HostStringArray::Fill(const std::vector<std::string>& ansiTexts)
{
    FreeElements();
    const auto n = static_cast<std::uint32_t>(ansiTexts.size());
    // Room for the count and n slots of 4 bytes each, so three texts take 16 bytes. The count is
    // already 0, so a refused resize leaves nothing to free.
    runtime.ResizeHandle(reinterpret_cast<void**>(handle), 4 + 4 * n);
    // The count grows with each element made, so that a failure leaves only
    // handles the destructor frees.
    for (std::uint32_t i = 0; i < n; ++i) {
        (*handle)->elements[i] = NewHostString(runtime, ansiTexts[i]);
        (*handle)->count = static_cast<std::int32_t>(i + 1);
    }
}

void HostStringArray::FreeElements() noexcept
{
    for (std::int32_t i = 0; i < Count(); ++i)
        runtime.FreeHandle(reinterpret_cast<void**>(Element(i)));
    (*handle)->count = 0;
}

} // namespace hostclient
