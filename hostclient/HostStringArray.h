#pragma once
// An array of string handles, empty when made. The library puts a handle of
// its making into every element it writes; the array's owner frees them all
// with the array.
#include <string>
#include <vector>

#include "hostclient/HostString.h"

namespace hostclient {

class HostStringArray : public HostHandle<KxHostStringArray> {
public:
    explicit HostStringArray(const HostRuntime& runtime);
    ~HostStringArray();

    // An element without a handle (which the library never leaves) reads as
    // an empty text, or in Texts as `missing`.
    std::string At(std::int32_t i) const { return AnsiOf(Element(i)); }
    std::wstring Utf16At(std::int32_t i) const { return Utf16Of(Element(i)); }
    std::vector<std::string> Texts(const std::string& missing = {}) const;
    std::vector<std::wstring> Utf16Texts() const;

    // Puts strings into the array as a host would before a call; the
    // elements held before are freed.
    void Fill(const std::vector<std::string>& ansiTexts);

private:
    KxHostString Element(std::int32_t i) const { return (*handle)->elements[i]; }
    void FreeElements() noexcept;
};

} // namespace hostclient
