/*
 * Keeps this process's test scripts and call records in one global Scripts value guarded by one
 * critical section, and every public function here takes that lock. A RecordedCall stores its
 * arguments when it is built, gets its 1-based ordinal and picks its scripted result, and later
 * writes its own result back through Finish. Whole-call scripts sit in one variant per function
 * name, and WholeCallScript hands out a copy of one only when it has the asked-for kind. Find
 * sequences are kept per volume and matched with SameName, and GetCall copies a stored call into
 * the caller's fixed-size FbwfSimCall.
 */
#include "Scripts.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <variant>
#include <vector>

#include "Names.h"
#include "kx/orka/osdep/CriticalSection.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;
using kx::strata::util::FilterMemoryUsage;

// At most 259 units of a text are kept, so that a stored text plus its terminator fits the
// 260-unit fields that CopyText fills.
constexpr std::size_t kTextLimit = 259;

// Kept compact: a test may make hundreds of thousands of calls.
struct StoredCall {
    std::wstring text1;
    std::wstring text2;
    std::uint32_t number = 0;
    std::uint32_t sizeIn = 0;
    bool bufferNull = false;
    std::uint32_t result = 0;
};

struct ResultScript {
    std::uint32_t result;
};

// A function has at most one whole-call script; the latest one set wins.
using FunctionScript = std::variant<ResultScript, FlagsScript, FilterMemoryUsage, BytesScript>;

struct ScriptedSequence {
    std::wstring volume;
    std::vector<BytesScript> records;
};

struct Scripts {
    std::map<std::string, FunctionScript> byFunction;
    std::map<std::string, std::map<std::uint32_t, std::uint32_t>> onCall;
    std::vector<ScriptedSequence> sequences;
    std::map<std::string, std::vector<StoredCall>> calls;
    std::uint32_t generation = 0; // moves on at each clear, orphaning calls in flight
};

CriticalSection section;
Scripts scripts;

// Reads up to the first null, but never more than kTextLimit units: a 300-unit text is kept as its
// first 259.
std::wstring Cut(const wchar_t* text)
{
    if (!text)
        return {};
    return std::wstring(text, std::find(text, text + kTextLimit, L'\0'));
}

// Returns nothing when the function's script is of another kind, for example a ResultScript when
// FlagsScript is asked for. The copy is made under the lock, so a later script change does not
// touch it.
template <class Script>
std::optional<Script> WholeCallScript(const char* function)
{
    ScopedLock lock(section);
    const auto found = scripts.byFunction.find(function);
    if (found == scripts.byFunction.end())
        return std::nullopt;
    if (const Script* script = std::get_if<Script>(&found->second))
        return *script;
    return std::nullopt;
}

// The caller must hold the lock. AppendScriptedRecord keeps one sequence per name, compared
// without case, so the first match is the only one.
const ScriptedSequence* FindSequence(const std::wstring& volume)
{
    for (const ScriptedSequence& sequence : scripts.sequences)
        if (SameName(sequence.volume, volume))
            return &sequence;
    return nullptr;
}

// The length is capped at 259, so the terminator lands at index 259 at the latest, inside the
// 260-unit target.
void CopyText(const std::wstring& text, wchar_t (&target)[260])
{
    const std::size_t length = std::min(text.size(), kTextLimit);
    std::wmemcpy(target, text.data(), length);
    target[length] = L'\0';
}

} // namespace

// The texts are copied before the lock is taken, so the lock covers only the map update and the
// script lookup.
RecordedCall::RecordedCall(const char* function, const CallArguments& arguments) : function(function)
{
    StoredCall stored;
    stored.text1 = Cut(arguments.text1);
    stored.text2 = Cut(arguments.text2);
    stored.number = arguments.number;
    stored.sizeIn = arguments.size ? *arguments.size : 0;
    stored.bufferNull = arguments.bufferNull;

    ScopedLock lock(section);
    // operator[] creates the function's list on its first call. The ordinal is the list size after
    // the push, so the first call is 1, matching the 1-based nth of onCall and GetCall.
    std::vector<StoredCall>& calls = scripts.calls[this->function];
    calls.push_back(std::move(stored));
    ordinal = static_cast<std::uint32_t>(calls.size());
    generation = scripts.generation;

    // A script for this exact call wins over a whole-call result and returns early, so both can be
    // set and the nth call still takes its own result.
    const auto nth = scripts.onCall.find(this->function);
    if (nth != scripts.onCall.end()) {
        const auto scripted = nth->second.find(ordinal);
        if (scripted != nth->second.end()) {
            scriptedResult = scripted->second;
            return;
        }
    }
    // Only a ResultScript sets the result here. Flags, memory and list scripts leave the call
    // running and are asked for later by kind.
    const auto whole = scripts.byFunction.find(this->function);
    if (whole != scripts.byFunction.end())
        if (const ResultScript* script = std::get_if<ResultScript>(&whole->second))
            scriptedResult = script->result;
}

// If the generation has changed, ClearScripts ran while this call was in flight, and its ordinal
// would point into the new record list. The result is then dropped rather than written onto some
// other call.
void RecordedCall::Finish(std::uint32_t result)
{
    ScopedLock lock(section);
    if (generation != scripts.generation)
        return;
    std::vector<StoredCall>& calls = scripts.calls[function];
    // Guards the index in case the list has fewer entries than the ordinal.
    if (ordinal <= calls.size())
        calls[ordinal - 1].result = result;
}

void ClearScripts()
{
    ScopedLock lock(section);
    // Everything is emptied except the generation, which moves on by one so that Finish can tell
    // calls made before the clear.
    scripts = Scripts{{}, {}, {}, {}, scripts.generation + 1};
}

void ScriptResult(const char* function, std::uint32_t result)
{
    ScopedLock lock(section);
    scripts.byFunction[function] = ResultScript{result};
}

// Ordinals start at 1, so nth 0 is stored but never matched. Setting the same nth again replaces
// its result.
void ScriptResultOnCall(const char* function, std::uint32_t nth, std::uint32_t result)
{
    ScopedLock lock(section);
    scripts.onCall[function][nth] = result;
}

void ScriptFlags(const char* function, FlagsScript flags)
{
    ScopedLock lock(section);
    scripts.byFunction[function] = flags;
}

void ScriptMemoryUsage(const FilterMemoryUsage& usage)
{
    ScopedLock lock(section);
    scripts.byFunction["FbwfGetMemoryUsage"] = usage;
}

void ScriptList(const char* function, BytesScript list)
{
    ScopedLock lock(section);
    scripts.byFunction[function] = std::move(list);
}

// A record joins the existing sequence whose volume matches without case; otherwise it starts a
// new sequence for that volume.
void AppendScriptedRecord(const std::wstring& volume, BytesScript record)
{
    ScopedLock lock(section);
    for (ScriptedSequence& sequence : scripts.sequences) {
        if (SameName(sequence.volume, volume)) {
            sequence.records.push_back(std::move(record));
            return;
        }
    }
    scripts.sequences.push_back({volume, {std::move(record)}});
}

std::optional<FlagsScript> ScriptedFlags(const char* function)
{
    return WholeCallScript<FlagsScript>(function);
}

std::optional<FilterMemoryUsage> ScriptedMemoryUsage()
{
    return WholeCallScript<FilterMemoryUsage>("FbwfGetMemoryUsage");
}

std::optional<BytesScript> ScriptedList(const char* function)
{
    return WholeCallScript<BytesScript>(function);
}

bool HasScriptedRecords()
{
    ScopedLock lock(section);
    return !scripts.sequences.empty();
}

bool HasScriptedSequence(const std::wstring& volume)
{
    ScopedLock lock(section);
    return FindSequence(volume) != nullptr;
}

// Returns a copy taken under the lock; a position past the end, or an unknown volume, gives
// nothing.
std::optional<BytesScript> ScriptedRecord(const std::wstring& volume, std::size_t position)
{
    ScopedLock lock(section);
    const ScriptedSequence* sequence = FindSequence(volume);
    if (!sequence || position >= sequence->records.size())
        return std::nullopt;
    return sequence->records[position];
}

std::uint32_t CallCount(const char* function)
{
    ScopedLock lock(section);
    const auto found = scripts.calls.find(function);
    return found == scripts.calls.end() ? 0 : static_cast<std::uint32_t>(found->second.size());
}

// nth is 1-based; 0 or past the count gives false. The result reads as 0 until Finish has filled
// it in.
bool GetCall(const char* function, std::uint32_t nth, FbwfSimCall& call)
{
    ScopedLock lock(section);
    const auto found = scripts.calls.find(function);
    if (found == scripts.calls.end() || nth == 0 || nth > found->second.size())
        return false;
    const StoredCall& stored = found->second[nth - 1];
    CopyText(stored.text1, call.text1);
    CopyText(stored.text2, call.text2);
    call.number = stored.number;
    call.sizeIn = stored.sizeIn;
    call.bufferNull = stored.bufferNull ? 1 : 0;
    call.result = stored.result;
    return true;
}

} // namespace fbwfsim
