// log: the library's event log as data, newest row first, as a table or as
// JSON. It only reads the log; writing is the library's alone. Rows are read,
// converted and written as they come, so that --count N reads N rows (a
// --since that skips rows reads on until N are shown) whatever the log's
// size.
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

// The rows --since and --count select, newest first, read one by one.
class SelectedRows {
public:
    SelectedRows(const CommandContext& context, EventLogReader& log)
        : log(log), limit(NumberOption(context, L"--count", 0xFFFFFFFFu, 1, 0xFFFFFFFFu))
    {
        if (const std::wstring* since = OptionValue(context, L"--since")) {
            from = SinceTime(*since);
            if (!from)
                ThrowUsage(context, L"--since must be a time in ISO 8601 UTC, e.g. 2026-12-13T12:20:04Z, not \"" +
                                        *since + L"\".");
        }
    }

    std::optional<EventLogRow> Next()
    {
        while (shown < limit) {
            std::optional<EventLogRow> row = log.Next();
            if (!row)
                return std::nullopt;
            if (from && (!row->utc || *row->utc < *from))
                continue;
            ++shown;
            return row;
        }
        return std::nullopt;
    }

private:
    EventLogReader& log;
    std::uint32_t limit;
    std::optional<std::wstring> from;
    std::uint32_t shown = 0;
};

// Text for the sink in pieces of a useful size: one write a row would cost
// a system call a row.
class BufferedText {
public:
    explicit BufferedText(TextSink& sink) : sink(sink) {}
    ~BufferedText() = default;
    void Put(const std::wstring& text)
    {
        buffer += text;
        if (buffer.size() >= 32768)
            Flush();
    }
    void Flush()
    {
        sink.Write(buffer);
        buffer.clear();
    }

private:
    TextSink& sink;
    std::wstring buffer;
};

// The library writes descriptions over several indented lines; a table row
// and a JSON string hold them on one.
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

Json NumberJson(const std::optional<std::int64_t>& number)
{
    return number ? Json(*number) : Json();
}

Json RowJson(const EventLogRow& row)
{
    return {{"time", row.utc ? JsonString(*row.utc) : Json()},
            {"loggedTime", JsonString(row.loggedTime)},
            {"priority", NumberJson(row.priority)},
            {"module", JsonString(row.module)},
            {"line", NumberJson(row.line)},
            {"description", JsonString(OneLine(row.description))}};
}

std::wstring NumberText(const std::optional<std::int64_t>& number)
{
    return number ? std::to_wstring(*number) : std::wstring(L"?");
}

// The document as JsonText lays it out, its rows written one by one.
void WriteJson(CommandContext& context, const std::wstring& path, SelectedRows& rows)
{
    BufferedText out(context.output.out);
    std::wstring head = JsonText({{"ok", true}, {"log", JsonString(path)}, {"rows", Json::array()}});
    // "[]\n}\n" ends the document made with an empty list.
    head.erase(head.size() - 5);
    out.Put(head + L"[");
    bool first = true;
    while (const std::optional<EventLogRow> row = rows.Next()) {
        std::wstring text = JsonText(RowJson(*row));
        text.pop_back(); // its line break
        std::wstring indented = first ? L"\n    " : L",\n    ";
        for (const wchar_t c : text) {
            indented += c;
            if (c == L'\n')
                indented += L"    ";
        }
        out.Put(indented);
        first = false;
    }
    out.Put(first ? L"]\n}\n" : L"\n  ]\n}\n");
    out.Flush();
}

void WriteTable(CommandContext& context, const std::wstring& path, bool exists, SelectedRows& rows)
{
    Table table{{{L"Time (UTC)"}, {L"Module"}, {L"Line", Align::Right}, {L"Description"}}};
    while (const std::optional<EventLogRow> row = rows.Next())
        table.AddRow(
            {row->utc.value_or(row->loggedTime), row->module, NumberText(row->line), OneLine(row->description)});
    if (!exists) {
        context.output.out.Write(L"No rows yet: there is no event log at " + path +
                                 L" (fbwfctl logsettings --mode log turns the log on).\n");
        return;
    }
    if (table.RowCount() == 0) {
        context.output.out.Write(L"No rows to show in " + path + L".\n");
        return;
    }
    BufferedText out(context.output.out);
    out.Put(table.RenderHeader());
    for (std::size_t i = 0; i < table.RowCount(); ++i)
        out.Put(table.RenderRow(i));
    out.Flush();
}

} // namespace

void RunLog(CommandContext& context)
{
    const std::wstring path = LogPath(context);
    EventLogReader log(UsageLine(context.spec), path);
    SelectedRows rows(context, log);
    if (context.json)
        WriteJson(context, path, rows);
    else
        WriteTable(context, path, log.Exists(), rows);
}

} // namespace fbwfctl
