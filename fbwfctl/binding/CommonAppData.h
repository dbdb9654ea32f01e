#pragma once
// The machine's common application-data folder (CSIDL_COMMON_APPDATA), found
// without loading the shell at every start of the tool.
#include <optional>
#include <string>

namespace fbwfctl {

// The shell's record of the folder (the value "Common AppData" under
// HKLM\...\Explorer\User Shell Folders, where the shell itself reads it),
// with its environment references expanded; when the record is missing or
// unusable, the shell's answer, shell32.dll loaded on this first need.
// Nothing when neither knows it.
std::optional<std::wstring> CommonAppDataFolder();

} // namespace fbwfctl
