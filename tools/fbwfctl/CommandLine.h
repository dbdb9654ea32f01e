#pragma once
// The command line: a command (also written /command, in any case), its
// arguments, and the options --json and --help anywhere before "--".
// "--from" right after "sim cache" makes that command read a list of files.
#include <string>
#include <vector>

namespace fbwfctl {

struct Invocation {
    std::wstring command; // lower case; "sim X" for the simulator group
    std::vector<std::wstring> arguments;
    bool json = false;
    bool help = false; // --help given: show the command's usage
};

// Throws UsageError for an unknown option or a missing command.
Invocation ParseCommandLine(const std::vector<std::wstring>& words);
// Whether --json appears, even on a command line that does not parse.
bool WantsJson(const std::vector<std::wstring>& words);

// The usage of fbwfctl as a whole, and of its sim group.
extern const wchar_t* const kGeneralUsage;
extern const wchar_t* const kSimUsage;

} // namespace fbwfctl
