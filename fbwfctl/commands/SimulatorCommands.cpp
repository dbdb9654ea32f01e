// The sim group: controls of the stand-in write filter, for trying the tool
// and the library on a machine without the real one.
#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/CacheList.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

void RunSimState(CommandContext& context)
{
    const std::wstring path = context.simulator->StatePath();
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true}, {"statePath", JsonString(path)}}));
        return;
    }
    context.output.out.Write(L"The simulated machine keeps its state in " + path +
                             L"\nSet FBWFSIM_STATE to the path of a file to keep another machine there.\n");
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
    const std::uint32_t size = NumberArgument(context, 2, L"SIZE", 0xFFFFFFFFu);
    const std::uint32_t handles =
        context.arguments.size() > 3 ? NumberArgument(context, 3, L"HANDLES", 0xFFFFFFFFu) : 0;
    context.simulator->CacheFile(volume, path, size, handles);
    ReportDone(context, L"Cached " + path + L" on " + volume + L" (" + GroupedNumber(size) + L" bytes, " +
                            GroupedNumber(handles) + (handles == 1 ? L" open handle)." : L" open handles)."));
}

void RunSimCacheFrom(CommandContext& context)
{
    const std::wstring& listFile = context.arguments[0];
    const std::vector<FileToCache> files = ReadCacheList(context, listFile);
    context.simulator->CacheFiles(files);
    std::uint64_t bytes = 0;
    for (const FileToCache& file : files)
        bytes += file.size;
    ReportDone(context, L"Cached the " + GroupedNumber(files.size()) + (files.size() == 1 ? L" file" : L" files") +
                            L" of " + listFile + L" (" + GroupedNumber(bytes) + L" bytes).");
}

void RunSimReadOnly(CommandContext& context)
{
    const std::wstring& volume = context.arguments[0];
    const std::wstring& path = PathArgument(context, 1);
    const bool readOnly = FlagArgument(context, 2, L"the third argument", true);
    context.simulator->SetReadOnly(volume, path, readOnly);
    ReportDone(context, path + L" on " + volume + (readOnly ? L" is read-only now." : L" is writable now."));
}

void RunSimFail(CommandContext& context)
{
    const std::wstring& function = context.arguments[0];
    const std::uint32_t code = NumberArgument(context, 1, L"CODE", 0xFFFFFFFFu);
    if (code == 0)
        ThrowUsage(context, L"CODE must be a Windows error code, not 0.");
    const std::uint32_t times = NumberOption(context, L"--times", 1, 0, 0xFFFFFFFFu);
    if (!context.simulator->FailCalls(function, code, times))
        ThrowUsage(context, L"FUNCTION must name a function of the write filter, such as FbwfEnableFilter, not \"" +
                                function + L"\".");
    if (times == 0) {
        ReportDone(context, L"The calls of " + function + L" are answered as usual again.");
        return;
    }
    ReportDone(context, L"The next " + (times == 1 ? std::wstring(L"call") : GroupedNumber(times) + L" calls") +
                            L" of " + function + (times == 1 ? L" answers " : L" answer ") + std::to_wstring(code) +
                            L" (" + SystemErrorText(code) + L").");
}

} // namespace fbwfctl
