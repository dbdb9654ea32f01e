#pragma once
// Host strings carry text in the system ANSI code page; the tool works in
// UTF-16, prints UTF-16 or UTF-8, and reads UTF-8 files.
#include <optional>
#include <string>

#include "hostclient/AnsiText.h"

namespace fbwfctl {

using hostclient::FromAnsi;
std::string ToAnsi(const std::wstring& text);
// Whether the text survives the trip to the ANSI code page and back.
bool IsAnsiRepresentable(const std::wstring& text);

std::string ToUtf8(const std::wstring& text);
// Nothing when the bytes are not UTF-8.
std::optional<std::wstring> FromUtf8(const char* bytes, std::size_t length);

} // namespace fbwfctl
