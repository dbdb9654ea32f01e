#pragma once
// The files a command reads its input from: a configuration document, a list
// of files to cache. Each comes back as UTF-8 text: UTF-8, with or without a
// byte-order mark, or UTF-16 with one (what Windows PowerShell 5.1's ">"
// writes). Anything else, a file too large to be such input, a folder or a
// device, or one that cannot be read to its end is a usage error that says
// why.
#include <cstdint>
#include <string>

#include <cstdint>
#include <string>
#include <vector>

namespace fbwfctl {

// More than any input of the tool (the largest event log is 68 MB); a larger
// input is a mistake, refused before it is read whole.
constexpr std::uint64_t kMaxInputBytes = 96ull * 1024 * 1024;

std::string ReadInputFile(const std::wstring& usage, const std::wstring& path);
std::string ReadStandardInput(const std::wstring& usage);

} // namespace fbwfctl
