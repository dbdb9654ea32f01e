#pragma once
// The commands of fbwfctl: one table that the parser, the dispatcher and the
// help text all read.
#include <string>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/Simulator.h"
#include "fbwfctl/commands/CommandLine.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Output.h"

namespace fbwfctl {

struct CommandSpec;

// What a command runs with.
struct CommandContext {
    const CommandSpec& spec;
    const std::vector<std::wstring>& arguments;
    const std::vector<Option>& options;
    bool json;
    Output& output;
    FbwfApi* api;         // null for commands that need no library
    Simulator* simulator; // likewise
    int exitCode = 0;     // what a successful run exits with
};

enum class CommandGroup { Filter, Volumes, Information, Configuration, Simulator };

// What a command does with the machine, which decides what the dispatcher
// loads and whether it takes the machine lock (MachineLock.h).
enum class MachineAccess {
    None,     // needs no library
    Unlocked, // reads the write filter; or, in the sim group, plays what no administrator controls (a restart, a
              // program's writes), which may come at any moment on a real machine too
    Locked    // changes the write filter: holds the machine lock throughout, and takes --wait
};

struct CommandSpec {
    const wchar_t* name;      // lower case; "sim cache" for the simulator group
    const wchar_t* arguments; // as in the usage line, e.g. L"VOLUME [1|0]"
    const wchar_t* summary;
    CommandGroup group;
    std::size_t minArguments;
    std::size_t maxArguments;
    MachineAccess access;
    void (*run)(CommandContext& context);
    std::wstring details = {};                // more for "help COMMAND"
    std::vector<const wchar_t*> options = {}; // the options it takes
};

const std::vector<CommandSpec>& AllCommands();
const CommandSpec* FindCommand(const std::wstring& name);
// The options a command takes: its own, and --wait for a command that changes
// the machine.
std::vector<const wchar_t*> OptionsOf(const CommandSpec& spec);
// "fbwfctl <name> <arguments> [<option> <value>]..."
std::wstring UsageLine(const CommandSpec& spec);
// The same in pieces that a line may break between: "fbwfctl <name>
// <arguments>", then each "[<option> <value>]".
std::vector<std::wstring> UsagePieces(const CommandSpec& spec);

// The usage of one command, for "fbwfctl COMMAND --help".
void ShowCommandHelp(const CommandSpec& spec, bool json, TextSink& out);

// Prints a short confirmation of a change; for scripts {"ok": true} and,
// when given, "changed": true beside the change as a record under "change",
// and the warnings (stderr in text, "warnings" in JSON).
void ReportDone(CommandContext& context, const std::wstring& message, const Json& change = Json(),
                const std::vector<std::wstring>& warnings = {});
// The same for a change the machine had already: it exits 0 as well, so
// that running a command twice is no failure, and says "changed": false, so
// that a configuration engine can tell a change from a no-op.
void ReportAlready(CommandContext& context, const std::wstring& message, const Json& change);

void RunEnable(CommandContext& context);
void RunDisable(CommandContext& context);
void RunSetThreshold(CommandContext& context);
void RunSetCompression(CommandContext& context);
void RunSetPreallocation(CommandContext& context);
void RunAddVolume(CommandContext& context);
void RunRemoveVolume(CommandContext& context);
void RunAddExclusion(CommandContext& context);
void RunRemoveExclusion(CommandContext& context);
void RunCommit(CommandContext& context);
void RunRestore(CommandContext& context);
void RunCommitFrom(CommandContext& context);
void RunRestoreFrom(CommandContext& context);
void RunCheck(CommandContext& context);
void RunDiff(CommandContext& context);
void RunLog(CommandContext& context);
void RunLogSettings(CommandContext& context);
// check's line for a run that failed: UNKNOWN, the failure and what a
// person can do about it.
std::wstring PluginUnknownLine(FilterKind kind, const ToolError& failure);
void RunDisplayConfig(CommandContext& context);
void RunOverlayDetail(CommandContext& context);
void RunWatch(CommandContext& context);
void RunExport(CommandContext& context);
void RunApply(CommandContext& context);
void RunRecover(CommandContext& context);
void RunSimState(CommandContext& context);
void RunSimNames(CommandContext& context);
void RunSimReset(CommandContext& context);
void RunSimRestart(CommandContext& context);
void RunSimCache(CommandContext& context);
void RunSimCacheFrom(CommandContext& context);
void RunSimReadOnly(CommandContext& context);
void RunSimFail(CommandContext& context);
void RunSimReadOnlyVolume(CommandContext& context);
void RunHelp(CommandContext& context);
void RunVersion(CommandContext& context);

} // namespace fbwfctl
