#include "fbwfctl/commands/BaselineDrift.h"

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/DifferenceReport.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/input/ConfigurationDocument.h"

namespace fbwfctl {

Json BaselineDifferences(CommandContext& context, const std::wstring& document, Session session)
{
    const DesiredConfig desired = ReadDocumentFile(UsageLine(context.spec), document);
    const VolumeMap map;
    const Target target = ResolveTarget(context, DocumentName(document), desired, map);
    const Comparison comparison =
        CompareWithSession(target, ReadSession(*context.api, map, session, NamedVolumes(target)));
    return ReportDifferences(comparison, DocumentName(document), {}).records;
}

} // namespace fbwfctl
