#pragma once
// The state files' text, UTF-8 on disk and UTF-16 in the stand-ins. Each
// stand-in reports a failure in its own terms.
#include <cstddef>
#include <optional>
#include <string>

namespace standins {

// Strict UTF-8: nothing for bytes that are not.
std::optional<std::wstring> FromUtf8(const char* bytes, std::size_t size);
// Nothing when Windows cannot convert the text (GetLastError says why).
std::optional<std::string> ToUtf8(const std::wstring& text);

} // namespace standins
