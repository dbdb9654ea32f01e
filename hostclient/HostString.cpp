/*
 * Makes and reads host string handles, each a 4-byte count followed by that many bytes.
 * NewHostString returns a handle the caller must free, and a HostString adopts one and frees it
 * when destroyed. AnsiOf and Utf16Of read exactly count bytes and treat a null handle as empty.
 */
#include "hostclient/HostString.h"

#include <cstring>

#include "hostclient/AnsiText.h"

namespace hostclient {

KxHostString NewHostString(const HostRuntime& runtime, const std::string& ansi)
{
    // Four bytes for the count, then the text with no terminator, so "abc" takes 7 bytes.
    const auto string = runtime.New<KxHostString>(static_cast<std::uint32_t>(4 + ansi.size()));
    (*string)->count = static_cast<std::int32_t>(ansi.size());
    std::memcpy((*string)->text, ansi.data(), ansi.size());
    return string;
}

std::string AnsiOf(KxHostString string)
{
    if (!string)
        return {};
    return std::string((*string)->text, static_cast<std::size_t>((*string)->count));
}

std::wstring Utf16Of(KxHostString string)
{
    if (!string)
        return {};
    return FromAnsi((*string)->text, static_cast<std::size_t>((*string)->count));
}

HostString::HostString(const HostRuntime& runtime, const std::string& ansi)
    : HostHandle(runtime, NewHostString(runtime, ansi))
{
}

} // namespace hostclient
