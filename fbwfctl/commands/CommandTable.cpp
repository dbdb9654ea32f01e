/*
 * Holds the one table of commands, built on first use, and the lookups over it: FindCommand finds
 * an entry by its exact name, OptionsOf adds --wait to the options of each Locked command, and
 * UsagePieces and UsageLine turn an entry into its usage text, with UsageLine joining the pieces.
 * The long help texts are put together from shared strings at namespace scope, so that several
 * entries repeat one wording, such as the list format of commit --from and restore --from. Those
 * strings are copied into the table when AllCommands first runs, so calling AllCommands from
 * another file's static initializer could read them before they are built.
 */
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/FilterKind.h"

namespace fbwfctl {

namespace {

// Shared by setthreshold, setcompression and setpreallocation, the three commands that tune the
// cache. Their help therefore states the same precondition word for word, and a change here
// changes all three.
const std::wstring kNeedsEnabledFilter =
    L"The filter must be enabled for the next session (\"fbwfctl enable\") before the cache can be tuned; the "
    L"setting applies from the next session on.";

// The lists of commit --from and restore --from, which help commit and help
// restore show too.
const std::wstring kListFormat =
    L"A list (FILE, or \"-\" for standard input) is UTF-8 text (or UTF-16 with a byte-order mark) with one file a "
    L"line: VOLUME and PATH separated by a tab; PATH starts with a backslash. Blank lines and lines starting with # "
    L"are skipped. A line whose PATH starts with two backslashes is taken as jq's @tsv writes it: \\\\, \\t, "
    L"\\n and \\r stand for a backslash, a tab, a line feed and a carriage return, e.g. from "
    L"fbwfctl overlaydetail --json | jq -r '.files[] | [.volume, .path] | @tsv'. A line that is not such a file is a "
    L"usage error naming it, and then nothing is done.";

// What a list run does with each file, and what it counts as done.
const std::wstring kListRun =
    L"Each file is tried and reported; a refusal does not stop the rest, and the exit code is 1 if the write filter "
    L"refused any. A file whose changes the overlay cache no longer holds (the list run before, or the file handled "
    L"meanwhile) is done already, not a failure: the tool reads the cache's listing first, since the write "
    L"filter's refusal would not tell such a file from one Windows kept it from. --dry-run only shows what would be "
    L"done. A summary line ends the report; with --json, \"changed\" says whether any file was.";

// Help is shown without a machine: it states both filters' ranges.
const std::wstring kThresholdRanges = L"for FBWF " + ThresholdRangeText(CacheThresholdRange(FilterKind::Fbwf)) +
                                      L", for UWF " + ThresholdRangeText(CacheThresholdRange(FilterKind::Uwf));

// Appended to the details of addvolume and removevolume. removevolume concatenates a further
// sentence on volumes the write filter lists but cannot reach, so the three accepted forms are
// worded in one place.
const std::wstring kVolumeNames =
    L"VOLUME is a drive letter, with or without its colon (C: or C), a device name (\\Device\\HarddiskVolume1) "
    L"or a GUID name (\\\\?\\Volume{...}\\).";

} // namespace

// A function-local static, which C++ initializes once even with several threads; it is returned by
// reference, so pointers into it stay valid for the rest of the program. Fields follow CommandSpec
// in order; details and options default to empty where left out, as for enable. Names with a
// space, such as "commit --from" and "sim cache", are matched as whole strings. Argument counts
// allow forms like addexclusion's single C:\Logs (1 to 2), and help takes up to 3, the word count
// of "sim cache --from". setthreshold's details embed kThresholdRanges, computed for both filters
// so help needs no machine.
const std::vector<CommandSpec>& AllCommands()
{
    using G = CommandGroup;
    using A = MachineAccess;
    // clang-format off
    static const std::vector<CommandSpec> commands = {
        {L"enable", L"", L"Enable the write filter.", G::Filter, 0, 0, A::Locked, RunEnable},
        {L"disable", L"", L"Disable the write filter.", G::Filter, 0, 0, A::Locked, RunDisable},
        {L"setthreshold", L"MB", L"Set the cache's size limit in megabytes.", G::Filter, 1, 1, A::Locked,
         RunSetThreshold,
         L"MB is the overlay cache's size limit in megabytes: " + kThresholdRanges + L"; the write filter "
         L"judges the range. " + kNeedsEnabledFilter},
        {L"setcompression", L"1|0", L"Compress the overlay cache (1) or not (0).", G::Filter, 1, 1, A::Locked,
         RunSetCompression, kNeedsEnabledFilter},
        {L"setpreallocation", L"1|0", L"Pre-allocate the overlay cache (1) or not (0).",
         G::Filter, 1, 1, A::Locked, RunSetPreallocation, kNeedsEnabledFilter},
        {L"addvolume", L"VOLUME", L"Protect a volume, e.g. C: or C.", G::Volumes, 1, 1, A::Locked, RunAddVolume,
         kVolumeNames},
        {L"removevolume", L"VOLUME [1|0]", L"Unprotect it; 1 also drops its exclusions.", G::Volumes,
         1, 2, A::Locked, RunRemoveVolume,
         kVolumeNames + L" A volume the write filter lists but cannot reach, such as an unplugged drive, is named "
         L"as displayconfig shows it."},
        {L"addexclusion", L"VOLUME PATH", L"Let writes below PATH reach the volume.", G::Volumes, 1,
         2, A::Locked, RunAddExclusion,
         L"PATH starts with a backslash, from the volume's root (\\Logs). One argument may give both, as in "
         L"fbwfctl addexclusion C:\\Logs. A path with a control character (a tab, a line break) is refused."},
        {L"removeexclusion", L"VOLUME PATH", L"Filter writes below PATH again.",
         G::Volumes, 1, 2, A::Locked, RunRemoveExclusion,
         L"Takes VOLUME PATH or one argument such as C:\\Logs, as addexclusion does. An exclusion that the next "
         L"session lists in another form (Logs, C:\\Logs, \\Logs\\, added by a program through the library) is "
         L"removed by the path as displayconfig shows it, e.g. fbwfctl removeexclusion C: Logs."},
        {L"commit", L"VOLUME PATH", L"Write a cached file through to the volume.", G::Volumes, 2, 2, A::Locked,
         RunCommit,
         L"A file without changes in the overlay cache has nothing to commit: the command says so and exits with 0 "
         L"(\"changed\": false).\n\"fbwfctl commit --from FILE\" commits every file of a list. " + kListFormat},
        {L"restore", L"VOLUME PATH", L"Discard the cached changes of a file.", G::Volumes, 2, 2, A::Locked, RunRestore,
         L"A file without changes in the overlay cache has nothing to discard: the command says so and exits with 0 "
         L"(\"changed\": false).\n\"fbwfctl restore --from FILE\" restores every file of a list. " + kListFormat},
        {L"commit --from", L"FILE", L"Commit every file a list names.", G::Volumes, 1, 1, A::Locked, RunCommitFrom,
         kListFormat + L"\n" + kListRun, {L"--dry-run"}},
        {L"restore --from", L"FILE", L"Discard the cached changes of every file a list names.",
         G::Volumes, 1, 1, A::Locked, RunRestoreFrom, kListFormat + L"\n" + kListRun, {L"--dry-run"}},
        {L"displayconfig", L"", L"Settings of the current and next session.",
         G::Information, 0, 0, A::Unlocked, RunDisplayConfig},
        {L"overlaydetail", L"", L"Cache memory use and every cached file.", G::Information, 0, 0, A::Unlocked,
         RunOverlayDetail,
         L"Shows the cache's memory in use against the current session's threshold, then the cached files by "
         L"volume and path; --volume shows the files of one volume only. With the simulator, a column marks the "
         L"files sim readonly made read-only, which restore refuses; a real write filter does not tell.",
         {L"--volume"}},
        {L"watch", L"", L"Cache use against its threshold, over time.", G::Information, 0, 0, A::Unlocked,
         RunWatch,
         L"One line every S seconds (default 5) until Ctrl+C or N lines: the time, the share of the cache "
         L"threshold in use, and WARNING or CRITICAL at the levels --warn and --critical (percent of the "
         L"threshold, default 80 and 90). "
         L"With --json, one JSON document a line.\n"
         L"--once checks once, for monitoring scripts, and exits with 0 below the warning level, 4 at the warning "
         L"level and 5 at the critical level (1 to 3 as ever for failures). These are watch's own codes, apart from "
         L"the plugin convention's: for a monitoring system use check, whose 1 and 2 are WARNING and CRITICAL and 3 "
         L"UNKNOWN, and which also judges the filter's protection; watch --once judges the cache's use alone, and "
         L"its 1 to 3 are failures as for every other command. Levels may be a size instead of a percentage, e.g. "
         L"--warn 400MB (B, KB, MB, GB).",
         {L"--interval", L"--warn", L"--critical", L"--once", L"--count"}},
        {L"check", L"", L"One look at protection and cache, for monitoring agents.", G::Information, 0, 0,
         A::Unlocked, RunCheck,
         L"Speaks the convention of monitoring plugins: one status line, starting with the write filter checked "
         L"(FBWF or UWF), with performance data (use, inuse, threshold) and the exit code 0 OK, 1 WARNING, 2 CRITICAL or 3 UNKNOWN, any failure included (with "
         L"--json the same names as \"level\"). CRITICAL: the write filter off in this session or disabled for the "
         L"next, a volume protected in the next session but not in this one, a volume that --expect's document "
         L"protects but this session does not, an apply cut off midway (its journal found; see help apply), or "
         L"the cache's use at the critical level. WARNING: the next session drifted from the --expect document "
         L"(compared by diff's rules; what differs is named on the line), or the cache's use at the warning level.\n"
         L"The levels: -w or --warning (also --warn) and -c or --critical, in percent of the threshold (80% and 90% "
         L"unless given) or as a size of memory in use (400MB; B, KB, MB, GB). --expect FILE names a document as "
         L"export prints it, kept as the device's baseline.",
         {L"--warn", L"--critical", L"--expect"}},
        {L"log", L"[FILE]", L"The library's event log, newest row first.", G::Information, 0, 1, A::None, RunLog,
         L"Shows the rows of the event log in which kxfbwfapi.dll records unexpected conditions (when the "
         L"registry setting ShowReleaseAsserts is 2): the time in ISO 8601 UTC, the module, the line and the "
         L"description. Without FILE, the log of fbwfctl itself; FILE may also name a host program "
         L"(e.g. myhost.exe), whose log is found where the registry settings put it. --count N shows the newest "
         L"N rows, --since TIME those from TIME on (e.g. 2026-12-13T12:00:00Z). The log is only read; "
         L"without a log yet there are no rows.",
         {L"--count", L"--since"}},
        {L"logsettings", L"", L"Show or change how the library reports unexpected conditions.", G::Information, 0, 0,
         A::None, RunLogSettings,
         L"Shows the machine's settings that kxfbwfapi.dll reads at every report: the mode (registry value "
         L"ShowReleaseAsserts: none reports nothing, box shows a message box, log writes a row of the event log) "
         L"and the rows the event log keeps (ReleaseAssertLogFileSize, default 1000, at most 99999; a changed "
         L"size takes effect when a program next opens its log). --mode and --rows change them, which takes an "
         L"administrator: the settings are the whole machine's.",
         {L"--mode", L"--rows"}},
        {L"export", L"", L"Print the next session's configuration as JSON.", G::Configuration, 0, 0, A::Unlocked,
         RunExport,
         L"The document holds the filter, the cache threshold, compression, pre-allocation, and the protected "
         L"volumes with their exclusions, as the next session will have them (--session current: as the "
         L"running session has them). Save it to a file and apply it on other machines, or compare it with "
         L"diff.",
         {L"--session"}},
        {L"diff", L"FILE", L"What differs between a document and the machine.", G::Configuration, 1, 1, A::Unlocked,
         RunDiff,
         L"Compares a document as export prints it (\"-\": standard input) with the next session, or with the "
         L"running one (--session current), and lists what differs in both directions: settings, volumes "
         L"protected on one side only, exclusions on one side only. A field the document leaves out is not "
         L"compared. The exit code is 0 either way, unless --exit-code asks for 1 when they differ (as git diff "
         L"--exit-code); with --json, \"identical\" says whether they match.",
         {L"--session", L"--exit-code"}},
        {L"apply", L"FILE", L"Make the next session match a document.", G::Configuration, 1, 1, A::Locked, RunApply,
         L"FILE is a document as export prints it (\"-\": standard input). apply prints the changes needed and "
         L"makes them, in an order the write filter takes; with --dry-run it only prints them, after the same "
         L"checks. A field left out is left as it is; a volume the document does not list is unprotected, its "
         L"exclusions dropped. A volume may be named C:, \\Device\\HarddiskVolume1 or \\\\?\\Volume{...}\\.\n"
         L"All or nothing: a mistake in the document (exit code 2, naming its line), a volume of no such name, or "
         L"a change the machine's state forbids (removing an exclusion needs the filter on in the current "
         L"session; exit code 1) changes nothing. A refusal of the write filter midway stops apply, which undoes "
         L"the changes it made, newest first, and says so (exit code 1). Exclusions that the write filter keeps, "
         L"unlisted, for a volume it does not protect show only once apply has protected the volume again: a dry "
         L"run cannot list changes to them, and says so.\n"
         L"Ctrl+C, the console closing or a log-off: apply finishes the change in flight, undoes the changes made, "
         L"reports and exits with 1. Before its first change apply writes a journal (FBWFCTL_JOURNAL names its "
         L"file; by default <common application data>\\Velmora\\fbwfctl\\apply-journal.json) and removes it when it "
         L"ends. If apply is killed or the power goes out midway, the journal stays: every command then says that "
         L"an apply was cut off, check is CRITICAL, and \"fbwfctl recover\" puts the machine back as that apply "
         L"found it (applying the document again also ends it). The journal survives a restart only on a volume "
         L"the write filter does not protect, or in an excluded folder; apply warns when it is not.",
         {L"--dry-run"}},
        {L"recover", L"", L"Undo an apply that was cut off.", G::Configuration, 0, 0, A::Locked,
         RunRecover,
         L"Reads the journal of an apply that was killed or lost its power midway, and puts the next session back "
         L"as that apply found it: it undoes only the changes of that apply that the machine still shows, newest "
         L"first, and keeps what others changed meanwhile (an exclusion added by another program stays). The "
         L"journal is removed once every undo was made; a refused undo is reported (exit code 1) and the journal "
         L"stays, so that recover can be run again. Without a journal there is nothing to do."},
        {L"sim state", L"", L"Where the simulated machine keeps its state; how it names volumes.",
         G::Simulator, 0, 0, A::Unlocked,
         RunSimState,
         L"Also lists the cached files that sim readonly marked and the volumes that sim readonlyvolume made "
         L"read-only."},
        {L"sim reset", L"", L"A fresh machine: filter off, nothing protected.",
         G::Simulator, 0, 0, A::Unlocked, RunSimReset},
        {L"sim names", L"device|letter", L"Name volumes in answers by device name or drive letter.",
         G::Simulator, 1, 1, A::Unlocked, RunSimNames,
         L"A real write filter lists its volumes by device name (\\Device\\HarddiskVolume1), and so does the "
         L"simulator unless told otherwise: by this command, or for a fresh machine by FBWFSIM_VOLUME_NAMES "
         L"(device or letter). Commands take either form, whatever the setting."},
        {L"sim restart", L"", L"Restart: next-session settings become current.", G::Simulator,
         0, 0, A::Unlocked, RunSimRestart},
        {L"sim cache", L"VOLUME PATH SIZE [HANDLES]",
         L"Put a file of SIZE bytes into the cache.", G::Simulator, 3, 4, A::Unlocked,
         RunSimCache,
         L"HANDLES is the number of open handles, 0 unless given. PATH is a file the volume underneath holds too, "
         L"changed under protection; --new-file: a file created under protection, which the volume does not have "
         L"and commit refuses; --new-folder: a folder created under protection (SIZE is what it takes in the "
         L"cache). \"sim cache --from FILE\" caches every file of a list at once: UTF-8 text with one file a "
         L"line, VOLUME, PATH, SIZE and optionally HANDLES separated by tabs.",
         {L"--new-file", L"--new-folder"}},
        {L"sim cache --from", L"FILE", L"Put the files FILE lists into the cache at once.",
         G::Simulator, 1, 1, A::Unlocked, RunSimCacheFrom,
         L"FILE is UTF-8 text with one file a line: VOLUME, PATH, SIZE and, if any, HANDLES separated by tabs, "
         L"as sim cache takes them; PATH starts with a backslash. Blank lines are skipped. A line that is not such a "
         L"file is a usage error naming it, and then no file is cached."},
        {L"sim readonly", L"VOLUME PATH [1|0]", L"Mark a cached file read-only (1) or not (0).",
         G::Simulator, 2, 3, A::Unlocked, RunSimReadOnly,
         L"Restore refuses a read-only file (the write filter's error 6009). The mark ends when the file leaves "
         L"the cache. sim state and overlaydetail show the marks."},
        {L"sim fail", L"FUNCTION CODE", L"Make the next calls of a function fail.", G::Simulator, 2, 2, A::Unlocked,
         RunSimFail,
         L"The next call of FUNCTION, a function of the write filter such as FbwfEnableFilter or FbwfCommitFile, "
         L"answers the Windows error CODE and does nothing else, whichever program makes it; --times N: the next "
         L"N calls, 0 to answer as usual again. The plan is kept with the simulated machine, beside its state "
         L"file, until used up or sim reset. It shows the library's failure paths: CODE 1 to FbwfCommitFile "
         L"gives KX_FBWF_UNCOMMITABLE_FILE, and a code that enable does not expect, such as 8 to "
         L"FbwfEnableFilter, goes to the library's diagnostics (see the usage text). Where the library manages "
         L"the Unified Write Filter, FUNCTION is a WMI method as Class.Method, such as UWF_Volume.Protect or "
         L"UWF_Filter.Enable, and CODE the failing HRESULT it returns as its ReturnValue (0x80000000 or above: "
         L"0x80041016, or in decimal).",
         {L"--times"}},
        {L"sim readonlyvolume", L"VOLUME [1|0]", L"Make a volume's media read-only (1) or writable (0).",
         G::Simulator, 1, 2, A::Unlocked, RunSimReadOnlyVolume,
         L"A read-only volume still takes writes into the overlay cache, but committing a file to it fails (the "
         L"write filter's error 19), and so does a write below an exclusion, which goes to the volume."},
        {L"help", L"[COMMAND]", L"All commands, or one command's usage.", G::Information, 0, 3, A::None, RunHelp},
        {L"version", L"", L"Versions of fbwfctl and the libraries it uses.", G::Information, 0, 0, A::None,
         RunVersion},
    };
    // clang-format on
    return commands;
}

// A linear search with exact, case-sensitive comparison. Every table name is lower case, so a
// caller must pass the word already lowered, or nothing matches. A word that is only a prefix of
// some names, such as "sim" alone, is not in the table and yields null.
const CommandSpec* FindCommand(const std::wstring& name)
{
    // The scan visits at most 34 entries, one per name, and no two entries share a name, so the
    // first match is the only one.
    for (const CommandSpec& spec : AllCommands())
        if (name == spec.name)
            return &spec;
    // Null tells the caller the name is unknown. Otherwise the pointer points into the static
    // table and never dangles.
    return nullptr;
}

// Works on a copy, so appending --wait never alters the table entry. The command's own options
// come first and --wait last.
std::vector<const wchar_t*> OptionsOf(const CommandSpec& spec)
{
    // Copies the entry's own options; for an entry that lists none, such as enable, the copy
    // starts empty.
    std::vector<const wchar_t*> options = spec.options;
    // Only Locked commands hold the machine lock, so only they take --wait. For example, commit
    // --from yields {--dry-run, --wait}, while diff, which is Unlocked, keeps {--session,
    // --exit-code}.
    if (spec.access == MachineAccess::Locked)
        options.push_back(L"--wait");
    return options;
}

// Builds the usage as separate pieces, so that a caller can wrap a long line between them without
// splitting an option from its value name.
std::vector<std::wstring> UsagePieces(const CommandSpec& spec)
{
    // The first piece always names the command. For setthreshold it grows below to "fbwfctl
    // setthreshold MB".
    std::vector<std::wstring> pieces{L"fbwfctl " + std::wstring(spec.name)};
    // Tests only the first character, so an empty argument text such as enable's adds nothing, not
    // a trailing space. Every entry supplies a non-null string, which this dereference needs.
    if (*spec.arguments)
        pieces.back() += L" " + std::wstring(spec.arguments);
    // Options follow OptionsOf's order, so for a Locked command the last piece is always the one
    // for --wait.
    for (const wchar_t* name : OptionsOf(spec)) {
        // Each name here, --wait included, must be known to FindOption, because the result is
        // dereferenced below without a check.
        const OptionSpec* option = FindOption(name);
        // An option with a value name gets that name after a space inside the brackets, and a
        // switch gets its name alone. A spec {L"--count", L"N"} would give "[--count N]"; one with
        // a null value, named --once, would give "[--once]".
        pieces.push_back(L"[" + std::wstring(name) + (option->value ? L" " + std::wstring(option->value) : L"") + L"]");
    }
    // For enable this is two pieces: "fbwfctl enable" and the bracketed --wait piece. For an
    // Unlocked command with no options, such as displayconfig, it is the first piece alone.
    return pieces;
}

// Joins the same pieces that UsagePieces gives, so the one-line usage and a wrapped usage never
// differ in wording.
std::wstring UsageLine(const CommandSpec& spec)
{
    std::wstring line;
    // The separator is skipped while the line is still empty, so the line neither starts with a
    // space nor doubles one. For example, pieces "fbwfctl diff FILE", "[A]" and "[B]" join to
    // "fbwfctl diff FILE [A] [B]".
    for (const std::wstring& piece : UsagePieces(spec))
        line += (line.empty() ? L"" : L" ") + piece;
    return line;
}

} // namespace fbwfctl
