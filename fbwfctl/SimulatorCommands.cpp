// The sim group: controls of the stand-in write filter, for trying the tool
// and the library on a machine without the real one.
#include <cwchar>

#include "Arguments.h"
#include "CacheList.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "Table.h"

namespace fbwfctl {

namespace {

// Maps the simulator's naming mode to the word sim names accepts, so the volumeNames value of sim
// state can be fed back to it: true gives letter, false gives device.
const wchar_t* NameFormWord(bool letters)
{
    return letters ? L"letter" : L"device";
}

} // namespace

// In JSON mode, writes one object with ok, statePath and volumeNames, then returns before the
// prose, so standard output holds a single document.
void RunSimState(CommandContext& context)
{
    const std::wstring path = context.simulator->StatePath();
    const bool letters = context.simulator->AnswersLetters();
    if (context.json) {
        JsonWriter json;
        json.BeginObject().Key(L"ok").Bool(true).Key(L"statePath").String(path);
        json.Key(L"volumeNames").String(NameFormWord(letters)).EndObject();
        context.output.out.Write(json.Text());
        return;
    }
    context.output.out.Write(
        L"The simulated machine keeps its state in " + path +
        L"\nSet FBWFSIM_STATE to the path of a file to keep another machine there.\n" +
        (letters ? L"It names volumes by drive letter (C:); \"fbwfctl sim names device\" makes it\n"
                   L"name them by device name, as a real write filter does.\n"
                 : L"It names volumes by device name (\\Device\\HarddiskVolume1), as a real write\n"
                   L"filter does; \"fbwfctl sim names letter\" makes it name them by drive letter.\n"));
}

void RunSimNames(CommandContext& context)
{
    const std::wstring& form = context.arguments[0];
    // The form is matched without regard to case, so LETTER and Device are both taken. Any other
    // word reaches ThrowUsage before the simulator's setting is touched.
    const bool letters = _wcsicmp(form.c_str(), L"letter") == 0;
    if (!letters && _wcsicmp(form.c_str(), L"device") != 0)
        ThrowUsage(context, L"the form must be device or letter, not \"" + form + L"\".");
    context.simulator->SetAnswersLetters(letters);
    ReportDone(context, letters ? L"The simulated machine names volumes by drive letter (C:) now."
                                : L"The simulated machine names volumes by device name (\\Device\\HarddiskVolume1) "
                                  L"now, as a real write filter does.");
}

void RunSimReset(CommandContext& context)
{
    context.simulator->ResetMachine();
    ReportDone(context, L"A fresh simulated machine: filter disabled, no volume protected, empty cache.");
}

void RunSimRestart(CommandContext& context)
{
    context.simulator->Restart();
    ReportDone(context, L"Restarted: the next-session settings are current now, the cache is empty.");
}

void RunSimCache(CommandContext& context)
{
    const std::wstring& volume = context.arguments[0];
    const std::wstring& path = PathArgument(context, 1);
    // SIZE and HANDLES both go through NumberArgument with 0xFFFFFFFF, the largest uint32_t, so
    // each fits its 32-bit variable. Without a fourth argument, the file is cached with zero open
    // handles.
    const std::uint32_t size = NumberArgument(context, 2, L"SIZE", 0xFFFFFFFFu);
    const std::uint32_t handles =
        context.arguments.size() > 3 ? NumberArgument(context, 3, L"HANDLES", 0xFFFFFFFFu) : 0;
    // A true answer from WriteFile means the path fell under an exclusion of the current session
    // and was written through instead of cached, so size and handles are not reported.
    if (context.simulator->WriteFile(volume, path, size, handles)) {
        ReportDone(context, L"Written through to " + volume + L", not cached: " + path +
                                L" lies below an exclusion of the current session.");
        return;
    }
    // The noun follows the count: 1 gives "1 open handle", while 0 or 2 give "open handles".
    ReportDone(context, L"Cached " + path + L" on " + volume + L" (" + GroupedNumber(size) + L" bytes, " +
                            GroupedNumber(handles) + (handles == 1 ? L" open handle)." : L" open handles)."));
}

void RunSimCacheFrom(CommandContext& context)
{
    const std::wstring& listFile = context.arguments[0];
    const std::vector<FileToCache> files = ReadCacheList(context, listFile);
    context.simulator->CacheFiles(files);
    // The total is kept in 64 bits and only feeds the report; the files were already handed to the
    // simulator in one CacheFiles call, so a throw there leaves no report.
    std::uint64_t bytes = 0;
    for (const FileToCache& file : files)
        bytes += file.size;
    // The singular is used only for exactly one file. The byte total is the sum of every entry's
    // size: entries of 1000 and 2500 bytes give 3500.
    ReportDone(context, L"Cached the " + GroupedNumber(files.size()) + (files.size() == 1 ? L" file" : L" files") +
                            L" of " + listFile + L" (" + GroupedNumber(bytes) + L" bytes).");
}

void RunSimReadOnly(CommandContext& context)
{
    const std::wstring& volume = context.arguments[0];
    const std::wstring& path = PathArgument(context, 1);
    // One command both sets and clears the attribute: the flag read from the third argument goes
    // straight to SetReadOnly, and the report's wording follows it.
    const bool readOnly = FlagArgument(context, 2, L"the third argument", true);
    context.simulator->SetReadOnly(volume, path, readOnly);
    ReportDone(context, path + L" on " + volume + (readOnly ? L" is read-only now." : L" is writable now."));
}

void RunSimReadOnlyVolume(CommandContext& context)
{
    const std::wstring& volume = context.arguments[0];
    const bool readOnly = FlagArgument(context, 1, L"the second argument", true);
    context.simulator->SetVolumeReadOnly(volume, readOnly);
    // With read-only media, a later commit to this volume fails in the simulated machine, so the
    // commit command's failure path can be tried.
    ReportDone(context, readOnly ? L"The media of " + volume + L" are read-only now: a commit to it fails."
                                 : L"The media of " + volume + L" are writable now.");
}

} // namespace fbwfctl
