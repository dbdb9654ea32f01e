#include "fbwfctl/commands/Dispatcher.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "common/Megabyte.h"
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/binding/Simulator.h"
#include "fbwfctl/binding/ToolRuntime.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CommandLine.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/MachineLock.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/FailureHint.h"
#include "fbwfctl/output/FailureReport.h"

namespace fbwfctl {

namespace {

// How many letters to insert, drop, change or swap to make one word the
// other.
std::size_t EditDistance(const std::wstring& a, const std::wstring& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "; did you mean "enable"?" for a slip of a letter or two; empty when no
// command is that near.
std::wstring NearestCommand(const std::wstring& command)
{
    const std::wstring typed = command.substr(0, command.find(L" --from"));
    const CommandSpec* nearest = nullptr;
    std::size_t best = typed.size() < 5 ? 1 : 2;
    const bool simulator = typed.compare(0, 4, L"sim ") == 0;
    for (const CommandSpec& spec : AllCommands()) {
        if ((std::wstring(spec.name).compare(0, 4, L"sim ") == 0) != simulator)
            continue;
        const std::size_t distance = EditDistance(typed, spec.name);
        if (distance <= best && (!nearest || distance < EditDistance(typed, nearest->name)))
            nearest = &spec;
    }
    if (!nearest)
        return std::wstring();
    const std::wstring name = nearest->name;
    return L"; did you mean \"" + (name.compare(0, 4, L"sim ") == 0 ? name.substr(4) : name) + L"\"?";
}

const CommandSpec& LookUp(const Invocation& invocation)
{
    const CommandSpec* spec = FindCommand(invocation.command);
    if (!spec && invocation.command.compare(0, 4, L"sim ") == 0)
        throw UsageError(L"unknown sim command \"" + invocation.command.substr(4) + L"\"" +
                             NearestCommand(invocation.command) + L".",
                         kSimUsage);
    if (!spec)
        throw UsageError(L"unknown command \"" + Printable(invocation.command) + L"\"" +
                             NearestCommand(invocation.command) + L".",
                         kGeneralUsage);
    return *spec;
}

std::wstring ArgumentCount(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" argument" : L" arguments");
}

void CheckOptions(const CommandSpec& spec, const std::vector<Option>& options)
{
    const std::vector<const wchar_t*> taken = OptionsOf(spec);
    for (const Option& option : options)
        if (std::none_of(taken.begin(), taken.end(), [&](const wchar_t* name) { return option.name == name; }))
            throw UsageError(std::wstring(spec.name) + L" takes no option " + option.name + L".", UsageLine(spec));
}

// Whether the usage line names the argument at `index` FILE.
bool IsFileArgument(const CommandSpec& spec, std::size_t index)
{
    std::wstring words = spec.arguments;
    for (std::size_t at = 0; at < index; ++at) {
        const std::size_t blank = words.find(L' ');
        if (blank == std::wstring::npos)
            return false;
        words.erase(0, blank + 1);
    }
    words = words.substr(0, words.find(L' '));
    return words == L"FILE" || words == L"[FILE]";
}

void CheckArguments(const CommandSpec& spec, const std::vector<std::wstring>& arguments)
{
    const std::size_t count = arguments.size();
    if (count < spec.minArguments || count > spec.maxArguments) {
        std::wstring expected = spec.minArguments == spec.maxArguments
                                    ? ArgumentCount(spec.minArguments)
                                    : std::to_wstring(spec.minArguments) + L" to " + ArgumentCount(spec.maxArguments);
        throw UsageError(std::wstring(spec.name) + L" takes " + expected + L", got " + std::to_wstring(count) + L".",
                         UsageLine(spec));
    }
    // Host strings are ANSI text: a character the code page lacks would
    // silently become another one and name another file. A FILE the tool
    // reads itself is opened by its wide name, which carries any character.
    // A NUL would end the text there, and another name would reach the
    // write filter.
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring& argument = arguments[i];
        if (HoldsNul(argument))
            throw UsageError(L"\"" + Printable(argument) + L"\" holds a NUL character.", UsageLine(spec));
        if (!IsFileArgument(spec, i) && !IsAnsiRepresentable(argument))
            throw UsageError(L"\"" + argument + L"\" holds characters that the system code page cannot carry.",
                             UsageLine(spec));
    }
}

// How long a changing command waits for another to let go of the machine
// unless --wait says: long enough for a single change or a small apply.
constexpr std::uint32_t kDefaultWaitSeconds = 5;
constexpr std::uint32_t kLongestWaitSeconds = 86400;

// The machine lock for a command that changes the machine, held until the
// command ends; none for the others, and none for a dry run, which changes
// nothing.
std::optional<MachineLock> LockFor(const CommandContext& context)
{
    if (context.spec.access != MachineAccess::Locked || HasOption(context, L"--dry-run"))
        return std::nullopt;
    const std::uint32_t wait = NumberOption(context, L"--wait", kDefaultWaitSeconds, 0, kLongestWaitSeconds);
    const LockedMachine machine{context.simulator->Available() ? context.simulator->StatePath() : L""};
    return std::optional<MachineLock>(std::in_place, machine, context.spec.name, wait, context.output.err);
}

// While its state file is damaged, the stand-in answers 1392 to every call,
// which the library can only call an unknown result: this names the file and
// the way out instead.
[[noreturn]] void ThrowDamagedState(Simulator& simulator, const std::wstring& function)
{
    throw SimulatorFailure(function, ERROR_FILE_CORRUPT,
                           L"the simulated machine's state file " + simulator.StatePath() +
                               L" is damaged or larger than " +
                               std::to_wstring(FBWFSIM_STATE_LIMIT_BYTES / kx::common::kMegabyte) +
                               L" MB, so the simulator answers every call with 1392 (ERROR_FILE_CORRUPT); "
                               L"\"fbwfctl sim reset\" starts afresh with a fresh machine");
}

void RunOnMachine(CommandContext& context, Simulator& simulator)
{
    try {
        context.spec.run(context);
    } catch (const ApplyStopped&) {
        throw; // its report of what it changed and undid comes first
    } catch (const ApiFailure& failure) {
        if (simulator.StateDamaged())
            ThrowDamagedState(simulator, failure.ExportName());
        throw;
    } catch (const SimulatorFailure& failure) {
        if (failure.Result() == ERROR_FILE_CORRUPT && simulator.StateDamaged())
            ThrowDamagedState(simulator, failure.Control());
        throw;
    }
}

// Returns the exit code of a run that succeeded; `kind` is the write filter
// met, once the library has been asked.
int RunCommand(const Invocation& invocation, Output& output, std::optional<FilterKind>& kind)
{
    const CommandSpec& spec = LookUp(invocation);
    if (invocation.help) {
        ShowCommandHelp(spec, invocation.json, output.out);
        return kExitSuccess;
    }
    CheckArguments(spec, invocation.arguments);
    CheckOptions(spec, invocation.options);
    if (spec.access == MachineAccess::None) {
        CommandContext context{spec,   invocation.arguments, invocation.options, invocation.json, output, nullptr,
                               nullptr};
        spec.run(context);
        return context.exitCode;
    }
    // Order matters: the runtime outlives the library that uses it, and the
    // simulator's state file is fixed before the first write-filter call.
    const hostclient::HostRuntime runtime = LoadToolRuntime();
    FbwfApi api(runtime);
    kind = api.KindOrFbwf(); // without a write filter, FBWF's simulator is looked for
    Simulator simulator(*kind);
    CommandContext context{spec, invocation.arguments, invocation.options, invocation.json, output, &api, &simulator};
    const std::optional<MachineLock> lock = LockFor(context);
    RunOnMachine(context, simulator);
    return context.exitCode;
}

// Whether the run is "check", which a monitoring agent reads: every failure
// is UNKNOWN, told on standard output.
bool IsPluginRun(const std::vector<std::wstring>& words)
{
    for (const std::wstring& word : words) {
        if (word.empty() || word[0] == L'-')
            continue;
        return CommandWord(word) == L"check";
    }
    return false;
}

// The write filter that check, failing before it asked the library, names
// in its UNKNOWN line: the one the library finds, else FBWF as ever.
FilterKind ProbedFilterKind()
{
    try {
        const hostclient::HostRuntime runtime = LoadToolRuntime();
        FbwfApi api(runtime);
        return api.KindOrFbwf();
    } catch (...) { // whatever keeps the library from answering, the report goes on
        return FilterKind::Fbwf;
    }
}

int Failed(Output& output, const std::vector<std::wstring>& words, const ToolError& failure, int exitCode,
           const std::optional<FilterKind>& kind)
{
    const bool json = WantsJson(words);
    if (!IsPluginRun(words)) {
        ReportFailure(output, json, failure);
        return exitCode;
    }
    if (json)
        ReportFailure(output, json, failure, {{"level", "UNKNOWN"}});
    else
        output.out.Write(PluginUnknownLine(kind ? *kind : ProbedFilterKind(), failure));
    return kPluginUnknown;
}

} // namespace

int Run(const std::vector<std::wstring>& words, Output& output)
{
    std::optional<FilterKind> kind;
    try {
        return RunCommand(ParseCommandLine(words), output, kind);
    } catch (const UsageError& failure) {
        return Failed(output, words, failure, kExitUsage, kind);
    } catch (const Unavailable& failure) {
        return Failed(output, words, failure, kExitUnavailable, kind);
    } catch (const ApiFailure& failure) {
        return Failed(output, words, failure,
                      IsMissingWriteFilter(failure) ? kExitUnavailable
                      : IsRefusedArgument(failure)  ? kExitUsage
                                                    : kExitFailed,
                      kind);
    } catch (const ToolError& failure) {
        return Failed(output, words, failure, kExitFailed, kind);
    } catch (const std::bad_alloc&) {
        return Failed(output, words, ToolError(L"out of memory."), kExitFailed, kind);
    } catch (const std::exception& failure) {
        return Failed(output, words,
                      ToolError(FromAnsi(failure.what(), std::char_traits<char>::length(failure.what()))), kExitFailed,
                      kind);
    }
}

} // namespace fbwfctl
