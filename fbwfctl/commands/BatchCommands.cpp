// commit --from and restore --from: the files of a list, each tried and
// reported, the rest still tried after a refusal. A file whose changes the
// overlay cache no longer holds is done already (CachedFiles.h): a list run
// twice, or after some of its files were handled, succeeds.
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CachedFiles.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/FileList.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/StatusName.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

constexpr const wchar_t* kLineForm = L"VOLUME<TAB>PATH";

struct Batch {
    const wchar_t* action;  // "commit" or "restore", as in the records
    const wchar_t* done;    // "committed", for each line
    const wchar_t* summary; // "Committed", for the summary
    void (FbwfApi::*apply)(const std::wstring& volume, const std::wstring& path);
};

std::wstring Files(std::size_t count)
{
    return GroupedNumber(count) + (count == 1 ? L" file" : L" files");
}

struct Tally {
    std::size_t changed = 0;
    std::size_t already = 0;
    std::size_t refused = 0;
};

// Whether the cache holds changes of the line's file; true for a volume
// that maps to none of this machine's, which the write filter then judges.
bool Pending(const CachedFiles& cached, const VolumeMap& map, const ListLine& line)
{
    const std::optional<Volume> volume = map.Resolve(line.fields[0]);
    return !volume || cached.Holds(*volume, line.fields[1]);
}

void Refused(Json& record, const ApiFailure& refusal)
{
    const wchar_t* name = StatusName(refusal.Status());
    record["ok"] = false;
    record["status"] = refusal.Status();
    record["statusName"] = name ? JsonString(name) : Json();
    record["description"] = refusal.Described() ? JsonString(refusal.Description()) : Json();
}

std::wstring Summary(const Batch& batch, const Tally& tally, std::size_t count, const std::wstring& list, bool dryRun)
{
    std::wstring text = dryRun ? L"A dry run: nothing is changed. Of the " + Files(count) + L" of " + list + L", " +
                                     GroupedNumber(tally.changed) + L" would be " + batch.done
                               : std::wstring(batch.summary) + L" " + GroupedNumber(tally.changed) + L" of the " +
                                     Files(count) + L" of " + list;
    if (tally.already > 0)
        text += L"; " + GroupedNumber(tally.already) + L" had no changes in the overlay cache";
    if (tally.refused > 0)
        text += L"; the write filter refused " + GroupedNumber(tally.refused);
    return text + L".";
}

void RunBatch(CommandContext& context, const Batch& batch)
{
    const std::wstring& listFile = context.arguments[0];
    const std::vector<ListLine> lines = ReadListLines(UsageLine(context.spec), listFile, 2, 2, kLineForm);
    const bool dryRun = HasOption(context, L"--dry-run");
    const VolumeMap map;
    const CachedFiles cached(*context.api, map);
    TextSink& out = context.output.out;
    Json records = Json::array();
    Tally tally;
    for (const ListLine& line : lines) {
        const std::wstring& volume = line.fields[0];
        const std::wstring& path = line.fields[1];
        const std::wstring shown = path + L" on " + volume;
        Json record = {{"line", line.number},
                       {"action", JsonString(batch.action)},
                       {"volume", JsonString(volume)},
                       {"path", JsonString(path)},
                       {"ok", true}};
        const bool pending = Pending(cached, map, line);
        try {
            if (pending && !dryRun)
                (context.api->*batch.apply)(volume, path);
            ++(pending ? tally.changed : tally.already);
            record["changed"] = pending;
            if (!context.json)
                out.Write(L"  " +
                          (!pending ? L"already done: " + shown + L" has no changes in the overlay cache"
                           : dryRun ? L"would be " + std::wstring(batch.done) + L": " + shown
                                    : std::wstring(batch.done) + L" " + shown) +
                          L"\n");
        } catch (const ApiFailure& refusal) {
            ++tally.refused;
            Refused(record, refusal);
            if (!context.json)
                out.Write(L"  refused " + shown + L": " + refusal.Message() + L"\n");
        }
        records.push_back(std::move(record));
    }
    const std::wstring summary = Summary(batch, tally, lines.size(), ListName(listFile), dryRun);
    if (context.json) {
        Json document = {{"ok", tally.refused == 0}};
        // A failed run carries its error, as every failed run does.
        if (tally.refused > 0)
            document["error"] = {{"kind", "refused"}, {"message", JsonString(summary)}};
        document["dryRun"] = dryRun;
        document["changed"] = tally.changed > 0 && !dryRun;
        document["doneCount"] = tally.changed + tally.already;
        document["changedCount"] = tally.changed;
        document["alreadyCount"] = tally.already;
        document["refusedCount"] = tally.refused;
        document["files"] = std::move(records);
        out.Write(JsonText(document));
    } else {
        out.Write(summary + L"\n");
    }
    if (tally.refused > 0)
        context.exitCode = kExitFailed;
}

} // namespace

void RunCommitFrom(CommandContext& context)
{
    RunBatch(context, {L"commit", L"committed", L"Committed", &FbwfApi::CommitFile});
}

void RunRestoreFrom(CommandContext& context)
{
    RunBatch(context, {L"restore", L"restored", L"Restored", &FbwfApi::RestoreFile});
}

} // namespace fbwfctl
