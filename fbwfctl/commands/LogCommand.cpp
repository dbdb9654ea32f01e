// log: the library's event log as data, newest row first, as a table or as
// JSON. It only reads the log; writing is the library's alone. Rows are read,
// converted and written as they come, so that --count N reads N rows (a
// --since that skips rows reads on until N are shown) whatever the log's
// size.
#include <algorithm>
#include <array>
#include <string_view>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/EventLog.h"
#include "fbwfctl/input/LogTime.h"
#include "fbwfctl/output/Json.h"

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

std::wstring NumberText(const std::optional<std::int64_t>& number, const wchar_t* absent)
{
    return number ? std::to_wstring(*number) : std::wstring(absent);
}

// A JSON string as the tool's JSON library writes it; a row is written as
// text, not built as a document, for a log of 99,999 rows is read in about
// the time of its table.
void PutJsonString(std::wstring& out, const std::wstring& text)
{
    out += L'"';
    for (const wchar_t c : text) {
        switch (c) {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'\b': out += L"\\b"; break;
        case L'\f': out += L"\\f"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default:
            if (c < 0x20) {
                wchar_t escape[8];
                swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += L'"';
}

// One row of the "rows" list, indented as JsonText indents the document.
void PutRowJson(std::wstring& out, const EventLogRow& row)
{
    out += L"    {\n      \"time\": ";
    if (row.utc)
        PutJsonString(out, *row.utc);
    else
        out += L"null";
    out += L",\n      \"loggedTime\": ";
    PutJsonString(out, row.loggedTime);
    out += L",\n      \"priority\": " + NumberText(row.priority, L"null") + L",\n      \"module\": ";
    PutJsonString(out, row.module);
    out += L",\n      \"line\": " + NumberText(row.line, L"null") + L",\n      \"description\": ";
    PutJsonString(out, OneLine(row.description));
    out += L"\n    }";
}

// The document as JsonText lays it out, its rows written one by one.
void WriteJson(CommandContext& context, const std::wstring& path, SelectedRows& rows)
{
    BufferedText out(context.output.out);
    std::wstring text = JsonText({{"ok", true}, {"log", JsonString(path)}, {"rows", Json::array()}});
    // "[]\n}\n" ends the document made with an empty list.
    text.erase(text.size() - 5);
    text += L"[";
    bool first = true;
    while (const std::optional<EventLogRow> row = rows.Next()) {
        text += first ? L"\n" : L",\n";
        PutRowJson(text, *row);
        first = false;
        if (text.size() >= 32768) {
            out.Put(text);
            text.clear();
        }
    }
    text += first ? L"]\n}\n" : L"\n  ]\n}\n";
    out.Put(text);
    out.Flush();
}

// The log's table, laid out as Table lays out the tool's tables: its cells
// kept in one text, for the rows of a full log would otherwise be hundreds of
// thousands of small blocks, which the heap handles slowly.
class LogTable {
public:
    void Add(const std::array<std::wstring, 4>& row)
    {
        for (std::size_t i = 0; i < row.size(); ++i) {
            cells += row[i];
            ends.push_back(cells.size());
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    bool Empty() const { return ends.empty(); }

    void Write(BufferedText& out) const
    {
        std::wstring line;
        const auto put = [&](const std::array<std::wstring_view, 4>& row) {
            line.clear();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i > 0)
                    line += L"  ";
                const std::size_t padding = widths[i] - row[i].size();
                if (i == kRightAligned)
                    line.append(padding, L' ');
                line += row[i];
                if (i != kRightAligned)
                    line.append(padding, L' ');
            }
            // Trailing blanks of a left-aligned last column are noise in a file.
            line.erase(line.find_last_not_of(L' ') + 1);
            out.Put(line + L"\n");
        };
        put({kHeaders[0], kHeaders[1], kHeaders[2], kHeaders[3]});
        const std::array<std::wstring, 4> rules{std::wstring(widths[0], L'-'), std::wstring(widths[1], L'-'),
                                                std::wstring(widths[2], L'-'), std::wstring(widths[3], L'-')};
        put({rules[0], rules[1], rules[2], rules[3]});
        const std::wstring_view all = cells;
        for (std::size_t at = 0; at < ends.size(); at += 4) {
            std::array<std::wstring_view, 4> row;
            for (std::size_t i = 0; i < 4; ++i) {
                const std::size_t begin = at + i == 0 ? 0 : ends[at + i - 1];
                row[i] = all.substr(begin, ends[at + i] - begin);
            }
            put(row);
        }
    }

private:
    static constexpr const wchar_t* kHeaders[4] = {L"Time (UTC)", L"Module", L"Line", L"Description"};
    static constexpr std::size_t kRightAligned = 2;
    std::wstring cells;
    std::vector<std::size_t> ends;          // of each cell in `cells`
    std::size_t widths[4] = {10, 6, 4, 11}; // the headers'
};

void WriteTable(CommandContext& context, const std::wstring& path, bool exists, SelectedRows& rows)
{
    LogTable table;
    while (const std::optional<EventLogRow> row = rows.Next())
        table.Add(
            {row->utc.value_or(row->loggedTime), row->module, NumberText(row->line, L"?"), OneLine(row->description)});
    if (!exists) {
        context.output.out.Write(L"No rows yet: there is no event log at " + path +
                                 L" (fbwfctl logsettings --mode log turns the log on).\n");
        return;
    }
    if (table.Empty()) {
        context.output.out.Write(L"No rows to show in " + path + L".\n");
        return;
    }
    BufferedText out(context.output.out);
    table.Write(out);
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
