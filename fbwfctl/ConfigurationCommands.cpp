// export: the next session's configuration as a document, for rolling one
// configuration out to many devices with apply (ApplyCommand.cpp).
#include "Commands.h"
#include "ConfigurationDocument.h"

namespace fbwfctl {

void RunExport(CommandContext& context)
{
    context.output.out.Write(WriteDocument(ReadSession(*context.api, VolumeMap(), Session::Next)));
}

} // namespace fbwfctl
