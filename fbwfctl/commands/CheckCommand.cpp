// check: one look at the machine's protection and the overlay cache in the
// convention of monitoring plugins, so that a monitoring agent runs fbwfctl
// as it is: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN, and one status line
// with performance data after a bar. A device that is not protected, or
// that drifted from its baseline, is what a fleet's monitor must learn
// first; the cache's use comes after.
#include <cstdio>

#include <algorithm>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyJournal.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/BaselineDrift.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/FailureHint.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// The plugin convention's states, in order of gravity; text and JSON name
// them alike.
enum class PluginState { Ok, Warning, Critical };

const wchar_t* StateName(PluginState state)
{
    switch (state) {
    case PluginState::Warning: return L"WARNING";
    case PluginState::Critical: return L"CRITICAL";
    default: return L"OK";
    }
}

int ExitCodeOf(PluginState state)
{
    switch (state) {
    case PluginState::Warning: return kPluginWarning;
    case PluginState::Critical: return kPluginCritical;
    default: return kPluginOk;
    }
}

PluginState StateOf(Level level)
{
    switch (level) {
    case Level::Warning: return PluginState::Warning;
    case Level::Critical: return PluginState::Critical;
    default: return PluginState::Ok;
    }
}

struct Problem {
    PluginState state;
    std::wstring text;
};

struct Findings {
    std::vector<Problem> problems;
    Json drift; // diff's records; null without --expect

    void Add(PluginState state, const std::wstring& text) { problems.push_back({state, text}); }
    PluginState Worst(PluginState cache) const
    {
        PluginState worst = cache;
        for (const Problem& problem : problems)
            worst = std::max(worst, problem.state);
        return worst;
    }
};

std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* separator)
{
    std::wstring text;
    for (const std::wstring& part : parts)
        text += (text.empty() ? L"" : separator) + part;
    return text;
}

std::vector<Volume> ProtectedVolumes(FbwfApi& api, const VolumeMap& map, Session session)
{
    std::vector<Volume> volumes;
    for (const std::wstring& name : api.GetProtectedVolumes(session))
        volumes.push_back(map.Identify(name));
    return volumes;
}

// The filter off now or for the next session, and the volumes that the next
// session protects but the running one does not: each leaves writes that
// should be discarded on the disk.
void CheckProtection(FbwfApi& api, const CacheUse& use, Findings& findings)
{
    if (!use.filterEnabled)
        findings.Add(PluginState::Critical, L"the write filter is off in this session");
    if (!api.GetGlobalSettings(Session::Next).filterEnabled)
        findings.Add(PluginState::Critical, L"the write filter is disabled for the next session");
    if (!use.filterEnabled)
        return; // it protects no volume now
    const VolumeMap map;
    const std::vector<Volume> now = ProtectedVolumes(api, map, Session::Current);
    std::vector<std::wstring> waiting;
    for (const Volume& volume : ProtectedVolumes(api, map, Session::Next))
        if (!HoldsVolume(now, volume))
            waiting.push_back(volume.Shown());
    if (!waiting.empty())
        findings.Add(PluginState::Critical, Joined(waiting, L", ") + L" not protected until the next session");
}

std::wstring Text(const Json& value)
{
    const std::string utf8 = value.is_string() ? value.get<std::string>() : value.dump();
    return FromUtf8(utf8.data(), utf8.size()).value_or(L"?");
}

std::wstring Shown(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? L"on" : L"off";
    if (value.is_number_unsigned())
        return ThresholdText(value.get<std::uint64_t>());
    return Text(value);
}

// One difference as one phrase of the status line.
std::wstring Phrase(const Json& record, const std::wstring& document)
{
    const std::string kind = record["kind"].get<std::string>();
    if (kind == "setting")
        return Text(record["name"]) + L" " + Shown(record["document"]) + L" in " + document + L", " +
               Shown(record["machine"]) + L" in the next session";
    const std::wstring side =
        record["onlyIn"].get<std::string>() == "document" ? L"only in " + document : L"only in the next session";
    if (kind == "volume")
        return L"volume " + Text(record["volume"]) + L" protected " + side;
    return L"exclusion " + Text(record["path"]) + L" on " + Text(record["volume"]) + L" " + side;
}

// --expect: the next session against a baseline, by diff's rules (drift is
// a WARNING), and the volumes the baseline protects against the running
// session (one it does not protect now is CRITICAL).
void CheckBaseline(CommandContext& context, const std::wstring& document, bool filterOn, Findings& findings)
{
    const std::wstring name = DocumentName(document);
    const Baseline baseline(context, document);
    findings.drift = baseline.Differences(Session::Next);
    if (filterOn) {
        std::vector<std::wstring> unprotected;
        for (const Json& record : baseline.Differences(Session::Current))
            if (record["kind"] == "volume" && record["onlyIn"] == "document")
                unprotected.push_back(Text(record["volume"]));
        if (!unprotected.empty())
            findings.Add(PluginState::Critical,
                         Joined(unprotected, L", ") + L" not protected in this session, which " + name + L" expects");
    }
    std::vector<std::wstring> phrases;
    for (const Json& record : findings.drift)
        phrases.push_back(Phrase(record, name));
    if (!phrases.empty())
        findings.Add(PluginState::Warning, L"drift from " + name + L": " + Joined(phrases, L"; "));
}

// The plugin convention's number: a full stop for the decimals, whatever
// the locale.
std::wstring PlainDecimal(double value)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.2f", value);
    return text;
}

// A level in the unit of one performance figure: empty where the level is
// given in the other one's.
std::wstring LevelFigure(const UsageLimit& limit, bool percent)
{
    return limit.percent == percent ? std::to_wstring(limit.amount) : L"";
}

std::wstring PerformanceData(const CacheUse& use, const CacheLevels& levels)
{
    const std::optional<double> percent = use.Percent();
    return L"use=" + (percent ? PlainDecimal(*percent) : L"U") + L"%;" + LevelFigure(levels.warning, true) + L";" +
           LevelFigure(levels.critical, true) + L";0;100 inuse=" + std::to_wstring(use.InUse()) + L"B;" +
           LevelFigure(levels.warning, false) + L";" + LevelFigure(levels.critical, false) + L";0; threshold=" +
           std::to_wstring(use.threshold) + L"B";
}

std::wstring CacheText(const CacheUse& use)
{
    const std::optional<double> percent = use.Percent();
    return L"overlay cache " + (percent ? PercentText(*percent) + L" of " + ThresholdText(use.threshold) + L" in use"
                                        : L"without a threshold, " + GroupedNumber(use.InUse()) + L" bytes in use");
}

// The plugin convention names the service checked first: the write filter
// the library manages.
std::wstring StatusLine(FilterKind kind, const CacheUse& use, const CacheLevels& levels, const Findings& findings,
                        PluginState state)
{
    std::vector<std::wstring> parts;
    for (const Problem& problem : findings.problems)
        parts.push_back(problem.text);
    parts.push_back(CacheText(use));
    return FilterKindName(kind) + L" " + std::wstring(StateName(state)) + L" - " + Joined(parts, L"; ") + L" | " +
           PerformanceData(use, levels) + L"\n";
}

Json ProblemsJson(const Findings& findings)
{
    Json problems = Json::array();
    for (const Problem& problem : findings.problems)
        problems.push_back({{"level", JsonString(StateName(problem.state))}, {"message", JsonString(problem.text)}});
    return problems;
}

} // namespace

void RunCheck(CommandContext& context)
{
    const CacheLevels levels = ReadCacheLevels(context);
    const std::wstring* expect = OptionValue(context, L"--expect");
    if (expect && *expect == L"-")
        ThrowUsage(context, L"--expect names a file: check reads the baseline twice, once for each session.");
    const CacheUse use = ReadCacheUse(*context.api);
    Findings findings;
    // An apply cut off midway may have left the next session half made:
    // worse than any use of the cache.
    const std::wstring cutOff = CutOffSummary();
    if (!cutOff.empty())
        findings.Add(PluginState::Critical, cutOff);
    CheckProtection(*context.api, use, findings);
    if (expect)
        CheckBaseline(context, *expect, use.filterEnabled, findings);
    const PluginState state = findings.Worst(StateOf(LevelOf(use, levels)));
    if (context.json) {
        Json json = {{"ok", true}, {"time", JsonString(UtcTimeText())}, {"filterEnabled", use.filterEnabled}};
        WriteCacheUseMembers(json, use);
        json["level"] = JsonString(StateName(state));
        json["problems"] = ProblemsJson(findings);
        json["drift"] = findings.drift;
        json["applyCutOff"] = cutOff.empty() ? Json() : JsonString(cutOff);
        context.output.out.Write(JsonText(json));
    } else {
        context.output.out.Write(StatusLine(context.api->GetFilterKind(), use, levels, findings, state));
    }
    context.exitCode = ExitCodeOf(state);
}

std::wstring PluginUnknownLine(FilterKind kind, const ToolError& failure)
{
    std::wstring line = FilterKindName(kind) + L" UNKNOWN - " + failure.Message();
    if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        const std::wstring hint = HintFor(*api);
        if (!hint.empty())
            line += L" (" + hint + L")";
    }
    for (wchar_t& c : line)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    return line + L"\n";
}

} // namespace fbwfctl
