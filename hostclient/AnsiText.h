#pragma once
// Host strings carry text in the system ANSI code page.
#include <cstddef>
#include <string>

namespace hostclient {

std::wstring FromAnsi(const char* bytes, std::size_t length);

} // namespace hostclient
