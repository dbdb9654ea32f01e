#pragma once
// The ways a run of fbwfctl can fail, each with its exit code. Everything
// beneath the command dispatcher throws these; the dispatcher prints them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fbwfctl/model/Change.h"
#include "fbwfctl/model/FilterKind.h"

namespace fbwfctl {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitFailed = 1,      // the write filter (or the simulator) refused
    kExitUsage = 2,       // the command line is wrong
    kExitUnavailable = 3, // a module is missing or a command does not apply here
    // watch --once: the overlay cache is above the warning or the critical
    // level (below them it exits with 0).
    kExitWarning = 4,
    kExitCritical = 5,
};

// check speaks the monitoring plugins' convention instead, failures
// included (UNKNOWN).
enum PluginExitCode : int { kPluginOk = 0, kPluginWarning = 1, kPluginCritical = 2, kPluginUnknown = 3 };

// Base of the tool's failures; what() is unused, the message is wide.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(std::wstring message) : std::runtime_error("fbwfctl"), message(std::move(message)) {}
    const std::wstring& Message() const { return message; }

private:
    std::wstring message;
};

// A command line that cannot run; the usage line says what would. The
// advice is for a person at a shell (how to quote), so JSON leaves it out.
class UsageError : public ToolError {
public:
    UsageError(std::wstring message, std::wstring usage, std::wstring shellAdvice = std::wstring())
        : ToolError(std::move(message)), usage(std::move(usage)), shellAdvice(std::move(shellAdvice))
    {
    }
    const std::wstring& Usage() const { return usage; }
    const std::wstring& ShellAdvice() const { return shellAdvice; }

private:
    std::wstring usage;
    std::wstring shellAdvice;
};

// An export returned a non-zero status. `description` is what it wrote into
// the error handle; empty when it left the handle untouched (a failure the
// export did not expect).
class ApiFailure : public ToolError {
public:
    ApiFailure(std::wstring exportName, std::int32_t status, std::wstring description,
               FilterKind kind = FilterKind::Fbwf);
    const std::wstring& ExportName() const { return exportName; }
    std::int32_t Status() const { return status; }
    const std::wstring& Description() const { return description; }
    bool Described() const { return !description.empty(); }
    // The write filter that refused: the same status can mean another rule.
    FilterKind Kind() const { return kind; }

private:
    std::wstring exportName;
    std::int32_t status;
    std::wstring description;
    FilterKind kind;
};

// What apply did to put a machine back after it stopped: the undos made,
// newest first, and those the write filter refused too. After a refused
// undo, the changes that the machine still shows, read back once the undo
// ended (unknown when it could not be read).
struct FailedUndo {
    Change undo;
    std::wstring failure;
};
struct UndoReport {
    std::vector<Change> undone;
    std::vector<FailedUndo> failed;
    std::vector<Change> stay;
    bool staysKnown = true;
};

// apply met a refusal: the changes it made before, the one refused, those it
// did not come to, and how it undid the changes made.
class ApplyStopped : public ApiFailure {
public:
    ApplyStopped(const ApiFailure& refusal, std::vector<Change> applied, Change refused, std::vector<Change> notApplied,
                 UndoReport undo)
        : ApiFailure(refusal), applied(std::move(applied)), refused(std::move(refused)),
          notApplied(std::move(notApplied)), undo(std::move(undo))
    {
    }
    const std::vector<Change>& Applied() const { return applied; }
    const Change& Refused() const { return refused; }
    const std::vector<Change>& NotApplied() const { return notApplied; }
    const UndoReport& Undo() const { return undo; }

private:
    std::vector<Change> applied;
    Change refused;
    std::vector<Change> notApplied;
    UndoReport undo;
};

// apply was interrupted (Ctrl+C, its console closing, a log-off): it
// finished the change in flight, did not make the rest, and undid the
// changes made.
class ApplyInterrupted : public ToolError {
public:
    ApplyInterrupted(std::vector<Change> applied, std::vector<Change> notApplied, UndoReport undo)
        : ToolError(L"apply was interrupted."), applied(std::move(applied)), notApplied(std::move(notApplied)),
          undo(std::move(undo))
    {
    }
    const std::vector<Change>& Applied() const { return applied; }
    const std::vector<Change>& NotApplied() const { return notApplied; }
    const UndoReport& Undo() const { return undo; }

private:
    std::vector<Change> applied;
    std::vector<Change> notApplied;
    UndoReport undo;
};

// apply found a change that the machine's state forbids; it changes nothing,
// or undoes what it changed before it found it.
class PlanRefused : public ToolError {
public:
    explicit PlanRefused(std::wstring message, UndoReport undo = {})
        : ToolError(std::move(message)), undo(std::move(undo))
    {
    }
    const UndoReport& Undo() const { return undo; }

private:
    UndoReport undo;
};

// A simulator control returned a Win32 error code.
class SimulatorFailure : public ToolError {
public:
    SimulatorFailure(std::wstring control, std::uint32_t result, std::wstring meaning);
    const std::wstring& Control() const { return control; }
    std::uint32_t Result() const { return result; }
    const std::wstring& Meaning() const { return meaning; }

private:
    std::wstring control;
    std::uint32_t result;
    std::wstring meaning;
};

// The machine is not as the command needs it: a volume it asks about is not
// protected. The write filter itself was not asked; the run exits with 1.
class NotProtected : public ToolError {
public:
    using ToolError::ToolError;
};

// Another fbwfctl held the machine lock (MachineLock.h) for longer than the
// command would wait; the command changed nothing. The run exits with 1.
class MachineBusy : public ToolError {
public:
    using ToolError::ToolError;
};

// Something the tool needs is not there (a module, the simulator).
class Unavailable : public ToolError {
public:
    using ToolError::ToolError;
};

} // namespace fbwfctl
