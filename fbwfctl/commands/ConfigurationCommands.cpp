// export: a session's configuration as a document, for rolling one
// configuration out to many devices with apply (ApplyCommand.cpp).
#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/output/Warnings.h"

namespace fbwfctl {

void RunExport(CommandContext& context)
{
    const Session session = SessionOption(context);
    const SessionConfig config = ReadSession(*context.api, VolumeMap(), session);
    context.output.out.Write(WriteDocument(config));
    // The document stays the bare input of apply: warnings go to standard
    // error, with --json too.
    WriteWarnings(context.output.err,
                  SessionWarnings(config, session == Session::Current ? L"the current session" : L"the next session"));
}

} // namespace fbwfctl
