// export: a session's configuration as a document, for rolling one
// configuration out to many devices with apply (ApplyCommand.cpp).
#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/ConfigurationDocument.h"

namespace fbwfctl {

void RunExport(CommandContext& context)
{
    context.output.out.Write(WriteDocument(ReadSession(*context.api, VolumeMap(), SessionOption(context))));
}

} // namespace fbwfctl
