// log: the library's event log as data, newest row first, as a table or as
// JSON. It only reads the log; writing is the library's alone.
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/EventLog.h"
#include "fbwfctl/input/LogTime.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// FILE names a log; a word without a folder or ".html" names the host
// program whose log it is. Without either: fbwfctl's own.
std::wstring LogPath(const CommandContext& context)
{
    if (context.arguments.empty())
        return EventLogPathOf(L"fbwfctl.exe");
    const std::wstring& given = context.arguments[0];
    const bool isFile = given.find_first_of(L"\\/:") != std::wstring::npos ||
                        (given.size() > 5 && given.compare(given.size() - 5, 5, L".html") == 0);
    return isFile ? given : EventLogPathOf(given);
}

std::vector<EventLogRow> Selected(const CommandContext& context, std::vector<EventLogRow> rows)
{
    if (const std::wstring* since = OptionValue(context, L"--since")) {
        const std::optional<std::wstring> from = SinceTime(*since);
        if (!from)
            ThrowUsage(context,
                       L"--since must be a time in ISO 8601 UTC, e.g. 2026-12-13T12:20:04Z, not \"" + *since + L"\".");
        std::vector<EventLogRow> kept;
        for (EventLogRow& row : rows)
            if (row.utc && *row.utc >= *from)
                kept.push_back(std::move(row));
        rows = std::move(kept);
    }
    const std::uint32_t count = NumberOption(context, L"--count", 0xFFFFFFFFu, 1, 0xFFFFFFFFu);
    if (rows.size() > count)
        rows.resize(count);
    return rows;
}

// The library writes descriptions over several indented lines; a table row
// holds them on one.
std::wstring OneLine(const std::wstring& text)
{
    std::wstring line;
    for (const wchar_t c : text) {
        const bool blank = c == L' ' || c == L'\n' || c == L'\r' || c == L'\t';
        if (!blank)
            line += c;
        else if (!line.empty() && line.back() != L' ')
            line += L' ';
    }
    if (!line.empty() && line.back() == L' ')
        line.pop_back();
    return line;
}

Json RowJson(const EventLogRow& row)
{
    return {{"time", row.utc ? JsonString(*row.utc) : Json()},
            {"loggedTime", JsonString(row.loggedTime)},
            {"priority", JsonString(row.priority)},
            {"module", JsonString(row.module)},
            {"line", JsonString(row.line)},
            {"description", JsonString(row.description)}};
}

} // namespace

void RunLog(CommandContext& context)
{
    const std::wstring path = LogPath(context);
    const std::vector<EventLogRow> rows = Selected(context, ReadEventLog(UsageLine(context.spec), path));
    if (context.json) {
        Json list = Json::array();
        for (const EventLogRow& row : rows)
            list.push_back(RowJson(row));
        context.output.out.Write(JsonText({{"ok", true}, {"log", JsonString(path)}, {"rows", std::move(list)}}));
        return;
    }
    if (rows.empty()) {
        context.output.out.Write(L"No rows to show in " + path + L".\n");
        return;
    }
    Table table{{{L"Time (UTC)"}, {L"Module"}, {L"Line", Align::Right}, {L"Description"}}};
    for (const EventLogRow& row : rows)
        table.AddRow({row.utc.value_or(row.loggedTime), row.module, row.line, OneLine(row.description)});
    std::wstring text = table.RenderHeader();
    for (std::size_t i = 0; i < table.RowCount(); ++i)
        text += table.RenderRow(i);
    context.output.out.Write(text);
}

} // namespace fbwfctl
