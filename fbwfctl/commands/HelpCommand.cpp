// help: every command from the table, grouped, one group, or one command's
// usage; as text or, with --json, as one document.
#include <algorithm>
#include "fbwfctl/model/FilterName.h"

#include "fbwfctl/commands/CommandLine.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

// Width of the synopsis column in the grouped lists. A longer synopsis moves its summary to the
// next line. Either way every summary starts in column 31: 2 blanks of indent, 27, then 2 of gap.
constexpr std::size_t kSynopsisWidth = 27;

// One help group: the CommandGroup it lists, the word that stands for it in the JSON "group"
// member, and the heading printed above its commands in text.
struct GroupTitle {
    CommandGroup group;
    const wchar_t* key; // for JSON
    const wchar_t* title;
};

// The groups in the order the overview prints them. Every CommandGroup that a command uses needs a
// row here, since TitleOf looks the group up in this table.
const GroupTitle kGroups[] = {
    {CommandGroup::Filter, L"filter", L"Filter and overlay cache (changes apply from the next session on)"},
    {CommandGroup::Volumes, L"volumes", L"Volumes, exclusions and cached files"},
    {CommandGroup::Information, L"information", L"Information"},
    {CommandGroup::Configuration, L"configuration", L"Configuration as code (of the next session)"},
    {CommandGroup::Simulator, L"sim", L"Simulator: only with the stand-in fbwflib.dll (no real write filter)"},
};

const GroupTitle& TitleOf(CommandGroup group)
{
    // A linear search of the rows whose result is dereferenced without a check, so the group asked
    // for must be one of kGroups.
    return *std::find_if(std::begin(kGroups), std::end(kGroups), [&](const GroupTitle& g) { return g.group == group; });
}

// The usage line without the program name.
std::wstring Synopsis(const CommandSpec& spec)
{
    // Drops the eight characters of "fbwfctl ", so the usage line "fbwfctl enable" gives "enable".
    // This relies on UsageLine starting with those words.
    return UsageLine(spec).substr(std::wstring(L"fbwfctl ").size());
}

// The group's heading, then one line for each command of that group, in the order AllCommands
// gives them.
std::wstring GroupText(const GroupTitle& group)
{
    std::wstring text = std::wstring(group.title) + L"\n";
    for (const CommandSpec& spec : AllCommands()) {
        if (spec.group != group.group)
            continue;
        // A long synopsis gets its summary on the next line, so that every
        // line fits an 80-column console.
        const std::wstring usage = Synopsis(spec);
        // A 10-character synopsis gets 27 - 10 + 2 = 19 blanks, so its summary starts at column 2
        // + 10 + 19 = 31. That is the same column as the 27 + 4 = 31 blanks before a summary moved
        // to its own line.
        if (usage.size() > kSynopsisWidth)
            text += L"  " + usage + L"\n" + std::wstring(kSynopsisWidth + 4, L' ') + spec.summary + L"\n";
        else
            text += L"  " + usage + std::wstring(kSynopsisWidth - usage.size() + 2, L' ') + spec.summary + L"\n";
    }
    return text;
}

std::wstring Overview()
{
    // The introduction, then every group of kGroups, then the options and exit codes, built as one
    // text for a single write.
    std::wstring text = L"fbwfctl manages the File-Based Write Filter through kxfbwfapi.dll.\n\n"
                        L"usage: fbwfctl COMMAND [ARGUMENTS] [--json]\n"
                        L"A command may also be written with a slash (/addvolume), in any case.\n"
                        L"PATH is a path on the volume that starts with a backslash, e.g. \\Logs; in\n"
                        L"bash, quote it: '\\Logs'.\n";
    for (const GroupTitle& group : kGroups)
        text += L"\n" + GroupText(group);
    text += L"\nOptions\n"
            L"  --json, /json  print one JSON document on standard output, also on failure\n"
            L"  --help, /?     show a command's usage (\"fbwfctl help sim\": the sim group)\n"
            L"  --version      the versions of fbwfctl and of the libraries it uses\n"
            L"  --wait S       for a command that changes the machine: how long to wait for\n"
            L"                 another fbwfctl changing it (default 5 seconds)\n"
            L"  --             end of options: later words are arguments, whatever they look\n"
            L"                 like\n"
            L"\nExit codes: 0 done; 1 the write filter refused (the message gives the\n"
            L"library's status and description), or another fbwfctl kept the machine\n"
            L"longer than --wait; 2 the command line is wrong; 3 a module\n"
            L"is missing or the command does not apply on this machine; watch --once: 4\n"
            L"and 5 for the warning and critical levels.\n";
    return text;
}

// "usage: fbwfctl ...", its options on further lines, indented, when they do
// not fit one.
std::wstring UsageText(const CommandSpec& spec)
{
    // pieces[0] is the start of the line and always stays on the first line; only the later pieces
    // may wrap.
    const std::vector<std::wstring> pieces = UsagePieces(spec);
    std::wstring text = L"usage: " + pieces[0];
    // Continuation lines line up after "usage: " and the first piece. With a first piece of 15
    // characters that is 22 blanks.
    const std::size_t indent = text.size();
    std::size_t width = text.size();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // A piece that would take the line past kConsoleWidth starts a new line. A piece wider
        // than that on its own still stays whole on its line.
        if (width + 1 + pieces[i].size() > kConsoleWidth) {
            text += L"\n" + std::wstring(indent, L' ');
            width = indent;
        }
        text += L" " + pieces[i];
        width += 1 + pieces[i].size();
    }
    return text + L"\n";
}

std::wstring CommandText(const CommandSpec& spec)
{
    // The usage, then the summary on its own line. Only when there are details does a blank line
    // follow, with the details passed through Wrapped.
    std::wstring text = UsageText(spec) + spec.summary + L"\n";
    if (!spec.details.empty())
        text += L"\n" + Wrapped(spec.details);
    return text;
}

void WriteJson(TextSink& out, const std::vector<const CommandSpec*>& commands)
{
    Json list = Json::array();
    for (const CommandSpec* spec : commands) {
        // Unlike the grouped text, the JSON keeps the full usage line with the program name, and
        // gives the group by its key rather than its title.
        Json command = {{"name", JsonString(spec->name)},
                        {"usage", JsonString(UsageLine(*spec))},
                        {"summary", JsonString(spec->summary)},
                        {"group", JsonString(TitleOf(spec->group).key)}};
        // A command without details has no "details" member at all, rather than an empty string.
        if (!spec->details.empty())
            command["details"] = JsonString(spec->details);
        list.push_back(std::move(command));
    }
    // This document always says ok true; an unknown name throws before anything is written.
    out.Write(JsonText({{"ok", true}, {"commands", std::move(list)}}));
}

std::vector<const CommandSpec*> InGroup(CommandGroup group)
{
    // Pointers into the command table, kept in table order.
    std::vector<const CommandSpec*> commands;
    for (const CommandSpec& spec : AllCommands())
        if (spec.group == group)
            commands.push_back(&spec);
    return commands;
}

// "help addvolume", "help /AddVolume", "help sim cache"; "sim" alone is the
// group.
std::wstring AskedName(const std::vector<std::wstring>& words)
{
    // The words are joined by single blanks, lower-cased, and stripped of one leading slash.
    // {"/Sim", "Cache"} gives "sim cache"; a slash on a later word stays.
    std::wstring name;
    for (const std::wstring& word : words)
        name += (name.empty() ? L"" : L" ") + word;
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towlower(c));
    if (!name.empty() && name[0] == L'/')
        name.erase(0, 1);
    return name;
}

void Explain(TextSink& out, bool json, const std::vector<const CommandSpec*>& commands, const std::wstring& text)
{
    // With --json the text is not written. The JSON lists the commands the text would have
    // described.
    if (json)
        WriteJson(out, commands);
    else
        out.Write(text);
}

} // namespace

void RunHelp(CommandContext& context)
{
    TextSink& out = context.output.out;
    const std::wstring name = AskedName(context.arguments);
    // No words: the overview in text, and every command of the table in JSON.
    if (name.empty()) {
        std::vector<const CommandSpec*> all;
        for (const CommandSpec& spec : AllCommands())
            all.push_back(&spec);
        Explain(out, context.json, all, Overview());
        return;
    }
    // "sim" alone is checked before the command lookup, so it shows the whole group under its own
    // usage line.
    if (name == L"sim") {
        Explain(out, context.json, InGroup(CommandGroup::Simulator),
                L"usage: " + std::wstring(kSimUsage) + L"\n\n" + GroupText(TitleOf(CommandGroup::Simulator)));
        return;
    }
    const CommandSpec* spec = FindCommand(name);
    // An unknown name ends in a UsageError that carries the general usage.
    if (!spec)
        throw UsageError(L"no command \"" + Printable(name) + L"\" to explain.", kGeneralUsage);
    ShowCommandHelp(*spec, context.json, out);
}

void ShowCommandHelp(const CommandSpec& spec, bool json, TextSink& out)
{
    // One command's help uses the same list form with a single entry, so its JSON has the same
    // shape as a group's.
    Explain(out, json, {&spec}, CommandText(spec));
}

} // namespace fbwfctl
