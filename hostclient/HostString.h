#pragma once
// A string handle: a count, then that many bytes of ANSI text.
#include <string>

#include "hostclient/HostHandle.h"

namespace hostclient {

// A new string handle holding `ansi`; the caller owns it (an array that
// takes it as an element frees it with the array).
KxHostString NewHostString(const HostRuntime& runtime, const std::string& ansi);
// The bytes a string handle holds: empty for no handle.
std::string AnsiOf(KxHostString string);
// The same text in UTF-16, through the system code page.
std::wstring Utf16Of(KxHostString string);

class HostString : public HostHandle<KxHostString> {
public:
    explicit HostString(const HostRuntime& runtime, const std::string& ansi = {});

    // What the handle holds now.
    std::string Text() const { return AnsiOf(handle); }
    std::wstring Utf16() const { return Utf16Of(handle); }
};

} // namespace hostclient
