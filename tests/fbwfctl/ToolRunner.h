#pragma once
// Runs fbwfctl.exe, or another program of the build, as a child process, as
// a script would, with its standard output and error captured through pipes.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fbwfctl/input/JsonDocument.h"
#include "support/TestSupport.h"

using JsonValue = fbwfctl::Json;

namespace fbwfctltest {

struct ToolRun {
    DWORD exitCode = 0;
    std::string out; // UTF-8 unless written to a console, which it never is here
    std::string err;

    // The --json document on standard output.
    JsonValue Json() const;
};

// Runs <folder>\<program> with the words as its arguments, in
// `currentFolder` (by default `folder` itself).
ToolRun RunProgram(const wchar_t* program, const std::vector<std::wstring>& words,
                   const std::wstring& folder = testsupport::ProgramDirectory(),
                   const std::wstring& currentFolder = {});
// The same for fbwfctl.exe.
ToolRun RunFbwfctl(const std::vector<std::wstring>& words, const std::wstring& folder = testsupport::ProgramDirectory(),
                   const std::wstring& currentFolder = {});

// A fresh simulated machine for the scope's life: FBWFSIM_STATE and
// UWFSIM_STATE (whichever write filter the library finds) point at files in
// a scratch folder, and so does FBWFCTL_JOURNAL, apply's journal; the
// children started meanwhile inherit them.
class SimulatedMachine {
public:
    SimulatedMachine();
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    const std::wstring& StatePath() const { return statePath; }
    const testsupport::ScratchDirectory& Folder() const { return folder; }
    const std::wstring& JournalPath() const { return journalPath; }

private:
    testsupport::ScratchDirectory folder;
    std::wstring statePath;
    std::wstring previous;
    std::wstring journalPath;
    testsupport::ScopedEnvironment journal;
    testsupport::ScopedEnvironment uwfState;
};

std::string Utf8(const std::wstring& text);
// A JSON document read as strictly as the tool reads one: a fault in the
// tool's output fails the test that reads it.
JsonValue ParseJson(const std::string& text);
bool Contains(const std::string& text, const std::string& part);
// The tool wraps long messages for the console; compared as one line.
std::string Unwrapped(std::string text);
// The strings of a JSON array.
std::vector<std::string> Strings(const JsonValue& array);
// The sentences of apply's change records, as the text output shows them.
std::vector<std::string> Descriptions(const JsonValue& records);

// Runs fbwfctl.exe with words that must succeed (the test stops otherwise).
ToolRun Succeeds(const std::vector<std::wstring>& words);

// Whether this run's programs meet the simulated Unified Write Filter
// (KX_FILTER=uwf, see tools/wine-env.sh) rather than FBWF's stand-in.
bool UnderUwf();

// The state file of the stand-in this run meets on `machine`: UWF's under
// KX_FILTER=uwf, else FBWF's.
std::wstring FilterStatePath(const SimulatedMachine& machine);
// The name check gives the write filter it checks, first on its line:
// "UWF" under KX_FILTER=uwf, else "FBWF".
std::string CheckedService();
// The cache threshold of a fresh machine: FBWF's 64 MB, UWF's 1024 MB.
std::int64_t FreshThresholdBytes();

} // namespace fbwfctltest

// Ends a case that is about the File-Based Write Filter alone when the run
// meets UWF, saying why.
#define FBWF_ONLY(reason)                                                                                              \
    do {                                                                                                               \
        if (fbwfctltest::UnderUwf()) {                                                                                 \
            MESSAGE("skipped under UWF: " reason);                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
