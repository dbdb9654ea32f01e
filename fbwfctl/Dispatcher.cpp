/*
 * Runs one command line and turns its outcome into an exit code. The words are parsed into an
 * Invocation; the command's spec is found, and its arguments and options are checked against that
 * spec before the command runs. The host runtime, FbwfApi and Simulator are built only for
 * commands that need the library. Run catches each failure, reports it as text or JSON, and picks
 * the exit code by the failure's kind.
 */
#include "Dispatcher.h"

#include <algorithm>
#include <new>

#include "AnsiText.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FailureHint.h"
#include "FailureReport.h"
#include "FilterName.h"
#include "ToolError.h"
#include "ToolRuntime.h"

namespace fbwfctl {

namespace {

// A missing name that starts with "sim " gets the sim usage text: "sim foo" gives unknown sim
// command "foo", and any other unknown name gets the general usage.
const CommandSpec& LookUp(const Invocation& invocation)
{
    const CommandSpec* spec = FindCommand(invocation.command);
    if (!spec && invocation.command.compare(0, 4, L"sim ") == 0)
        throw UsageError(L"unknown sim command \"" + invocation.command.substr(4) + L"\".", kSimUsage);
    if (!spec)
        throw UsageError(L"unknown command \"" + invocation.command + L"\".", kGeneralUsage);
    return *spec;
}

// 1 gives "1 argument" and 2 gives "2 arguments".
std::wstring ArgumentCount(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" argument" : L" arguments");
}

// An option name must equal one of the spec's names exactly; the first one that does not throws a
// usage error.
void CheckOptions(const CommandSpec& spec, const std::vector<Option>& options)
{
    for (const Option& option : options)
        if (std::none_of(spec.options.begin(), spec.options.end(),
                         [&](const wchar_t* name) { return option.name == name; }))
            throw UsageError(std::wstring(spec.name) + L" takes no option " + option.name + L".", UsageLine(spec));
}

void CheckArguments(const CommandSpec& spec, const std::vector<std::wstring>& arguments)
{
    const std::size_t count = arguments.size();
    // The range is inclusive; with minimum 1 and maximum 2, three arguments give "takes 1 to 2
    // arguments, got 3.", and equal bounds give just "takes 1 argument".
    if (count < spec.minArguments || count > spec.maxArguments) {
        std::wstring expected = spec.minArguments == spec.maxArguments
                                    ? ArgumentCount(spec.minArguments)
                                    : std::to_wstring(spec.minArguments) + L" to " + ArgumentCount(spec.maxArguments);
        throw UsageError(std::wstring(spec.name) + L" takes " + expected + L", got " + std::to_wstring(count) + L".",
                         UsageLine(spec));
    }
    // Host strings are ANSI text: a character the code page lacks would
    // silently become another one and name another file.
    // A NUL would end the text there, and another name would reach the
    // write filter.
    for (const std::wstring& argument : arguments) {
        if (HoldsNul(argument))
            throw UsageError(L"\"" + Printable(argument) + L"\" holds a NUL character.", UsageLine(spec));
        if (!IsAnsiRepresentable(argument))
            throw UsageError(L"\"" + argument + L"\" holds characters that the system code page cannot carry.",
                             UsageLine(spec));
    }
}

// Returns the exit code of a run that succeeded.
int RunCommand(const Invocation& invocation, Output& output)
{
    const CommandSpec& spec = LookUp(invocation);
    // Help is answered before any argument checks, so it works even with wrong arguments.
    if (invocation.help) {
        ShowCommandHelp(spec, invocation.json, output.out);
        return kExitSuccess;
    }
    CheckArguments(spec, invocation.arguments);
    CheckOptions(spec, invocation.options);
    if (!spec.needsLibrary) {
        // The API and simulator pointers are null here, so a command without needsLibrary must not
        // use them.
        CommandContext context{spec,   invocation.arguments, invocation.options, invocation.json, output, nullptr,
                               nullptr};
        spec.run(context);
        // The exit code comes from the context, so a command that returns normally can still set
        // one that is not success.
        return context.exitCode;
    }
    // Order matters: the runtime outlives the library that uses it, and the
    // simulator's state file is fixed before the first write-filter call.
    const hostclient::HostRuntime runtime = LoadToolRuntime();
    FbwfApi api(runtime);
    Simulator simulator;
    CommandContext context{spec, invocation.arguments, invocation.options, invocation.json, output, &api, &simulator};
    spec.run(context);
    return context.exitCode;
}

} // namespace

int Run(const std::vector<std::wstring>& words, Output& output)
{
    // The JSON choice is read from the raw words before parsing, so a command line that fails to
    // parse is still reported in JSON when asked.
    const bool json = WantsJson(words);
    try {
        return RunCommand(ParseCommandLine(words), output);
    } catch (const UsageError& failure) {
        ReportFailure(output, json, failure);
        return kExitUsage;
    } catch (const Unavailable& failure) {
        ReportFailure(output, json, failure);
        return kExitUnavailable;
    } catch (const ApiFailure& failure) {
        ReportFailure(output, json, failure);
        // A missing write filter counts as unavailable and an argument the filter refused counts
        // as a usage error; every other API failure counts as failed.
        return IsMissingWriteFilter(failure) ? kExitUnavailable : IsRefusedArgument(failure) ? kExitUsage : kExitFailed;
    } catch (const ToolError& failure) {
        ReportFailure(output, json, failure);
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        ReportFailure(output, json, ToolError(L"out of memory."));
        return kExitFailed;
    } catch (const std::exception& failure) {
        // The text of what() is read as ANSI text.
        ReportFailure(output, json,
                      ToolError(FromAnsi(failure.what(), std::char_traits<char>::length(failure.what()))));
        return kExitFailed;
    }
}

} // namespace fbwfctl
