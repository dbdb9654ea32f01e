#pragma once
// The command line: a command (also written /command, in any case), its
// arguments, and options anywhere before "--": --json, --help and --version
// for every command, and the options some commands take (--volume V or
// --volume=V, --once, ...). "--from" right after "sim cache", "commit" or
// "restore" makes that command read a list of files.
#include <string>
#include <vector>

namespace fbwfctl {

struct Option {
    std::wstring name;  // as in the table, e.g. L"--volume"
    std::wstring value; // empty for a switch
};

// An option some command takes; `value` names its value in the usage line,
// null for a switch.
struct OptionSpec {
    const wchar_t* name;
    const wchar_t* value;
};
const OptionSpec* FindOption(const std::wstring& name);

struct Invocation {
    std::wstring command; // lower case; "sim X" for the simulator group
    std::vector<std::wstring> arguments;
    bool json = false;
    bool help = false; // --help given: show the command's usage
    std::vector<Option> options;
};

// Throws UsageError for an unknown option or a missing command.
Invocation ParseCommandLine(const std::vector<std::wstring>& words);
// "addvolume", "/addvolume" and "AddVolume" are one command.
std::wstring CommandWord(const std::wstring& word);
// Whether --json appears, even on a command line that does not parse.
bool WantsJson(const std::vector<std::wstring>& words);

// The usage of fbwfctl as a whole, and of its sim group.
extern const wchar_t* const kGeneralUsage;
extern const wchar_t* const kSimUsage;

} // namespace fbwfctl
