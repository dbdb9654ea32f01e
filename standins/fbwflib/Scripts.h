// Scripts and call records of this process, for tests: what a function
// returns instead of asking the machine, and what every call received.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "FbwfSimControl.h"
#include "kx/strata/util/FbwfFunctions.h"

namespace fbwfsim {

// What a call received, as the caller passed it.
struct CallArguments {
    const wchar_t* text1 = nullptr;
    const wchar_t* text2 = nullptr;
    std::uint32_t number = 0;
    const std::uint32_t* size = nullptr; // read on entry
    bool bufferNull = false;
};

// One call in progress: it is counted and recorded when it starts, so the
// nth-call scripts see it, and its result is filled in when it ends.
class RecordedCall {
public:
    RecordedCall(const char* function, const CallArguments& arguments);
    RecordedCall(const RecordedCall&) = delete;
    RecordedCall& operator=(const RecordedCall&) = delete;

    // The result a script sets for this call, which then does nothing else.
    std::optional<std::uint32_t> ScriptedResult() const { return scriptedResult; }
    void Finish(std::uint32_t result);

private:
    std::string function;
    std::uint32_t ordinal;
    std::uint32_t generation;
    std::optional<std::uint32_t> scriptedResult;
};

struct FlagsScript {
    std::uint32_t current;
    std::uint32_t next;
};

// A scripted list, or one scripted record of a find sequence.
struct BytesScript {
    std::string bytes;
    std::uint32_t reportedSize;
};

void ClearScripts();
void ScriptResult(const char* function, std::uint32_t result);
void ScriptResultOnCall(const char* function, std::uint32_t nth, std::uint32_t result);
void ScriptFlags(const char* function, FlagsScript flags);
void ScriptMemoryUsage(const kx::strata::util::FilterMemoryUsage& usage);
void ScriptList(const char* function, BytesScript list);
void AppendScriptedRecord(const std::wstring& volume, BytesScript record);

std::optional<FlagsScript> ScriptedFlags(const char* function);
std::optional<kx::strata::util::FilterMemoryUsage> ScriptedMemoryUsage();
std::optional<BytesScript> ScriptedList(const char* function);
// Whether the find functions serve scripted records only.
bool HasScriptedRecords();
bool HasScriptedSequence(const std::wstring& volume);
// The record at `position` of the volume's sequence; nothing past its end.
std::optional<BytesScript> ScriptedRecord(const std::wstring& volume, std::size_t position);

std::uint32_t CallCount(const char* function);
bool GetCall(const char* function, std::uint32_t nth, FbwfSimCall& call);

} // namespace fbwfsim
