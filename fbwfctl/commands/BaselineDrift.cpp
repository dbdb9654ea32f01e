#include "fbwfctl/commands/BaselineDrift.h"

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/input/JsonDocument.h"

namespace fbwfctl {

Json BaselineDifferences(CommandContext& context, const std::wstring& document, Session session)
{
    const CommandSpec& diff = *FindCommand(L"diff");
    const std::vector<std::wstring> arguments{document};
    std::vector<Option> options;
    if (session == Session::Current)
        options.push_back({L"--session", L"current"});
    StringSink out, err;
    Output output{out, err};
    CommandContext compare{diff, arguments, options, true, output, context.api, context.simulator};
    diff.run(compare);
    return json::Parse(ToUtf8(out.Text())).root["differences"];
}

} // namespace fbwfctl
