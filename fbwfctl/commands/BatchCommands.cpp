// commit --from and restore --from: the files of a list, each tried and
// reported, the rest still tried after a refusal.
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

void RunBatch(CommandContext& context, const Batch& batch)
{
    const std::wstring& listFile = context.arguments[0];
    const std::vector<ListLine> lines = ReadListLines(UsageLine(context.spec), listFile, 2, 2, kLineForm);
    Json records = Json::array();
    std::size_t refused = 0;
    for (const ListLine& line : lines) {
        const std::wstring& volume = line.fields[0];
        const std::wstring& path = line.fields[1];
        Json record = {{"line", line.number},
                       {"action", JsonString(batch.action)},
                       {"volume", JsonString(volume)},
                       {"path", JsonString(path)}};
        try {
            (context.api->*batch.apply)(volume, path);
            record["ok"] = true;
            if (!context.json)
                context.output.out.Write(L"  " + std::wstring(batch.done) + L" " + path + L" on " + volume + L"\n");
        } catch (const ApiFailure& refusal) {
            ++refused;
            const wchar_t* name = StatusName(refusal.Status());
            record["ok"] = false;
            record["status"] = refusal.Status();
            record["statusName"] = name ? JsonString(name) : Json();
            record["description"] = refusal.Described() ? JsonString(refusal.Description()) : Json();
            if (!context.json)
                context.output.out.Write(L"  refused " + path + L" on " + volume + L": " + refusal.Message() + L"\n");
        }
        records.push_back(std::move(record));
    }
    const std::size_t made = lines.size() - refused;
    const std::wstring summary = std::wstring(batch.summary) + L" " + GroupedNumber(made) + L" of the " +
                                 Files(lines.size()) + L" of " + listFile +
                                 (refused == 0 ? L"." : L"; the write filter refused " + GroupedNumber(refused) + L".");
    if (context.json) {
        Json document = {{"ok", refused == 0}};
        // A failed run carries its error, as every failed run does.
        if (refused > 0)
            document["error"] = {{"kind", "refused"}, {"message", JsonString(summary)}};
        document["doneCount"] = made;
        document["refusedCount"] = refused;
        document["files"] = std::move(records);
        context.output.out.Write(JsonText(document));
    } else {
        context.output.out.Write(summary + L"\n");
    }
    if (refused > 0)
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
