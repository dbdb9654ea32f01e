// help: every command from the table, grouped, or one command's usage.
#include "CommandLine.h"
#include "Commands.h"
#include "ToolError.h"

namespace fbwfctl {

namespace {

// Synopses up to this length are padded so that every summary starts at column 31 (an indent of 2,
// plus 27, plus a gap of 2); a longer synopsis moves its summary to the next line, indented by the
// same 31 spaces.
constexpr std::size_t kSynopsisWidth = 27;

struct GroupTitle {
    CommandGroup group;
    const wchar_t* title;
};

// The overview prints the groups in this order, and a command whose group is not in this table is
// never listed.
const GroupTitle kGroups[] = {
    {CommandGroup::Filter, L"Filter and overlay cache (changes apply from the next session on)"},
    {CommandGroup::Volumes, L"Volumes, exclusions and cached files"},
    {CommandGroup::Information, L"Information"},
    {CommandGroup::Simulator, L"Simulator: only with the stand-in fbwflib.dll (no real write filter)"},
};

// The usage line without the program name.
std::wstring Synopsis(const CommandSpec& spec)
{
    // This relies on UsageLine starting with "fbwfctl "; exactly that many characters are cut from
    // the front.
    return UsageLine(spec).substr(std::wstring(L"fbwfctl ").size());
}

std::wstring Overview()
{
    std::wstring text = L"fbwfctl manages the File-Based Write Filter through kxfbwfapi.dll.\n\n"
                        L"usage: fbwfctl COMMAND [ARGUMENTS] [--json]\n"
                        L"A command may also be written with a slash (/addvolume), in any case.\n";
    for (const GroupTitle& group : kGroups) {
        text += L"\n" + std::wstring(group.title) + L"\n";
        for (const CommandSpec& spec : AllCommands()) {
            if (spec.group != group.group)
                continue;
            // A long synopsis gets its summary on the next line, so that
            // every line fits an 80-column console.
            const std::wstring usage = Synopsis(spec);
            // For example, a 20-character synopsis gets 27 - 20 + 2 = 9 spaces of padding, while a
            // 30-character synopsis goes on a line of its own.
            if (usage.size() > kSynopsisWidth)
                text += L"  " + usage + L"\n" + std::wstring(kSynopsisWidth + 4, L' ') + spec.summary + L"\n";
            else
                text += L"  " + usage + std::wstring(kSynopsisWidth - usage.size() + 2, L' ') + spec.summary + L"\n";
        }
    }
    text += L"\nOptions\n"
            L"  --json   print one JSON document on standard output, also on failure\n"
            L"  --help   show a command's usage\n"
            L"  --       end of options: later words are arguments, whatever they look like\n"
            L"\nExit codes: 0 done; 1 the write filter refused (the message gives the\n"
            L"library's status and description); 2 the command line is wrong; 3 a module\n"
            L"is missing or the command does not apply on this machine.\n";
    return text;
}

} // namespace

void RunHelp(CommandContext& context)
{
    if (context.arguments.empty()) {
        context.output.out.Write(Overview());
        return;
    }
    std::wstring name;
    // Several words are joined with single spaces, so a command name can be given as separate
    // arguments; the joined name is then lowercased and loses one leading slash before the lookup.
    for (const std::wstring& word : context.arguments)
        name += (name.empty() ? L"" : L" ") + word;
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towlower(c));
    if (!name.empty() && name[0] == L'/')
        name.erase(0, 1);
    const CommandSpec* spec = FindCommand(name);
    // An unknown name is reported as a command-line error, with the general usage attached.
    if (!spec)
        throw UsageError(L"no command \"" + name + L"\" to explain.", kGeneralUsage);
    context.output.out.Write(L"usage: " + UsageLine(*spec) + L"\n" + spec->summary + L"\n");
}

} // namespace fbwfctl
