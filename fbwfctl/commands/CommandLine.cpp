/*
 * Turns the command line's words into an Invocation: the command, its positional arguments, its
 * options, and the json and help flags. Words are read left to right. Until "--", options are
 * matched case-insensitively, aliases are mapped to their long names, and each name is checked
 * against the option table. A "--from" after commit, restore or "sim cache" becomes part of the
 * command. After the loop, --version, a bare help request, sim's subcommand and the --from forms
 * decide the command name and how many positional words it uses up.
 */
#include "fbwfctl/commands/CommandLine.h"
#include "fbwfctl/model/FilterName.h"

#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

const wchar_t* const kGeneralUsage = L"fbwfctl COMMAND [ARGUMENTS] [--json]   (\"fbwfctl help\" lists the commands)";
const wchar_t* const kSimUsage = L"fbwfctl sim state|reset|restart|cache|readonly|fail [ARGUMENTS]";

namespace {

// Each option's value placeholder, or nullptr for a flag. TakeOption uses it to decide whether to
// read a value and to build its error text.
const OptionSpec kOptions[] = {
    {L"--volume", L"VOLUME"},   {L"--interval", L"S"},        {L"--warn", L"LEVEL"},   {L"--critical", L"LEVEL"},
    {L"--once", nullptr},       {L"--count", L"N"},           {L"--dry-run", nullptr}, {L"--session", L"current|next"},
    {L"--since", L"TIME"},      {L"--times", L"N"},           {L"--wait", L"SECONDS"}, {L"--expect", L"FILE"},
    {L"--exit-code", nullptr},  {L"--mode", L"none|box|log"}, {L"--rows", L"N"},       {L"--new-file", nullptr},
    {L"--new-folder", nullptr},
};

// Other names of options, as monitoring plugins spell their levels.
struct OptionAlias {
    const wchar_t* alias;
    const wchar_t* name;
};
// Aliases are compared after lower-casing, so "-W" also means --warn.
const OptionAlias kAliases[] = {{L"-w", L"--warn"}, {L"--warning", L"--warn"}, {L"-c", L"--critical"}};

const wchar_t* AliasedName(const std::wstring& lower)
{
    for (const OptionAlias& alias : kAliases)
        if (lower == alias.alias)
            return alias.name;
    return nullptr;
}

// Only ASCII letters are changed.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

bool IsJsonOption(const std::wstring& lower)
{
    return lower == L"--json" || lower == L"/json";
}

bool IsVersionOption(const std::wstring& lower)
{
    return lower == L"--version";
}

bool IsHelpOption(const std::wstring& lower)
{
    return lower == L"--help" || lower == L"-h" || lower == L"/?" || lower == L"-?";
}

// "--name=value", or "--name" with its value in the next word.
Option TakeOption(const std::wstring& word, const std::vector<std::wstring>& words, std::size_t& next)
{
    // Without an '=', find gives npos, and substr then takes the whole word as the name.
    const std::size_t equals = word.find(L'=');
    std::wstring name = Lower(word.substr(0, equals));
    if (const wchar_t* aliased = AliasedName(name))
        name = aliased;
    const OptionSpec* spec = FindOption(name);
    if (!spec)
        throw UsageError(L"unknown option \"" + Printable(word) + L"\".", kGeneralUsage);
    if (!spec->value) {
        // A flag written with "=value" is refused rather than having its value ignored.
        if (equals != std::wstring::npos)
            throw UsageError(name + L" takes no value.", kGeneralUsage);
        return {name, {}};
    }
    if (equals != std::wstring::npos)
        return {name, word.substr(equals + 1)};
    // The value comes from the next word, for example "--interval 5". Advancing next keeps the
    // main loop from reading that word as positional.
    if (next >= words.size())
        throw UsageError(name + L" needs a value: " + name + L" " + spec->value + L".", kGeneralUsage);
    return {name, words[next++]};
}

// "sim cache --from FILE" (or --from=FILE), "commit --from FILE" and
// "restore --from FILE" are commands of their own, named by their option.
bool IsListOption(const std::wstring& lower, const std::vector<std::wstring>& positional)
{
    const std::size_t n = positional.size();
    if (lower != L"--from" && lower.compare(0, 7, L"--from=") != 0)
        return false;
    // Only the positional word just before counts, so "commit --from" matches but "commit x
    // --from" does not.
    if (n >= 1 && (CommandWord(positional[n - 1]) == L"commit" || CommandWord(positional[n - 1]) == L"restore"))
        return true;
    return n >= 2 && CommandWord(positional[n - 2]) == L"sim" && CommandWord(positional[n - 1]) == L"cache";
}

} // namespace

std::wstring CommandWord(const std::wstring& word)
{
    std::wstring lower = Lower(word);
    // A leading slash is dropped, so "/help" names help.
    if (!lower.empty() && lower[0] == L'/')
        lower.erase(0, 1);
    return lower;
}

const OptionSpec* FindOption(const std::wstring& name)
{
    for (const OptionSpec& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

bool WantsJson(const std::vector<std::wstring>& words)
{
    for (const std::wstring& word : words) {
        // Words after "--" are positional, even one that spells --json.
        if (word == L"--")
            return false;
        if (IsJsonOption(Lower(word)))
            return true;
    }
    return false;
}

Invocation ParseCommandLine(const std::vector<std::wstring>& words)
{
    Invocation invocation;
    std::vector<std::wstring> positional;
    bool options = true;
    bool version = false;
    bool list = false;
    for (std::size_t next = 0; next < words.size();) {
        const std::wstring& word = words[next++];
        const std::wstring lower = Lower(word);
        if (options && word == L"--") {
            options = false;
        } else if (options && IsJsonOption(lower)) {
            invocation.json = true;
        } else if (options && IsHelpOption(lower)) {
            invocation.help = true;
        } else if (options && IsVersionOption(lower)) {
            version = true;
        } else if (options && IsListOption(lower, positional)) {
            list = true;
            positional.push_back(L"--from");
            // For "--from=FILE", the file name is taken from the original word, keeping its case.
            // For "--from FILE", the file arrives as the next positional word.
            if (lower.size() > 6)
                positional.push_back(word.substr(7));
        } else if (options && ((lower.size() > 2 && lower.compare(0, 2, L"--") == 0) ||
                               AliasedName(lower.substr(0, lower.find(L'='))))) {
            // Long options and the aliases, including "-w=80", reach TakeOption, which throws for
            // an unknown name.
            invocation.options.push_back(TakeOption(word, words, next));
        } else {
            // Any other word is positional, including a single-dash word that is not an alias.
            positional.push_back(word);
        }
    }
    if (version) {
        if (!positional.empty())
            throw UsageError(L"--version stands alone.", L"fbwfctl --version [--json]");
        invocation.command = L"version";
        return invocation;
    }
    if (positional.empty()) {
        // "fbwfctl --help" alone becomes the help command. The flag is cleared so it does not ask
        // for help on help.
        if (invocation.help) {
            invocation.command = L"help";
            invocation.help = false;
            return invocation;
        }
        throw UsageError(L"no command given.", kGeneralUsage);
    }
    std::size_t used = 1;
    invocation.command = CommandWord(positional[0]);
    // A bare "?" also means help.
    if (invocation.command == L"?")
        invocation.command = L"help";
    if (list && (invocation.command == L"commit" || invocation.command == L"restore")) {
        invocation.command += L" --from";
        // For "commit --from FILE", the positional words are commit, --from and FILE. Using up 2
        // leaves FILE as the only argument.
        used = 2;
    }
    if (invocation.command == L"sim") {
        // "sim --help" with no subcommand becomes help on sim.
        if (positional.size() < 2 && invocation.help) {
            invocation.command = L"help";
            invocation.arguments = {L"sim"};
            invocation.help = false;
            return invocation;
        }
        if (positional.size() < 2)
            throw UsageError(L"sim needs one of state, reset, restart, cache or readonly.", kSimUsage);
        // The subcommand word is lower-cased and stripped of a slash, but it is not checked here
        // against sim's known subcommands.
        invocation.command += L" " + CommandWord(positional[1]);
        used = 2;
        if (invocation.command == L"sim cache" && list) {
            invocation.command += L" --from";
            // For "sim cache --from FILE", sim, cache and --from are used up, leaving FILE.
            used = 3;
        }
    }
    invocation.arguments.assign(positional.begin() + static_cast<std::ptrdiff_t>(used), positional.end());
    return invocation;
}

} // namespace fbwfctl
