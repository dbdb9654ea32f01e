/*
 * Reads and resolves a document once, when the Baseline is built. Each call to Differences reads
 * the chosen session afresh, for the document's named volumes only, compares it with the target,
 * and returns the difference records.
 */
#include "fbwfctl/commands/BaselineDrift.h"

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/DifferenceReport.h"
#include "fbwfctl/input/ConfigurationDocument.h"

namespace fbwfctl {

Baseline::Baseline(CommandContext& context, const std::wstring& document)
    : context(context), name(DocumentName(document)),
      target(ResolveTarget(context, name, ReadDocumentFor(context, document), map))
{
}

Json Baseline::Differences(Session session) const
{
    const Comparison comparison =
        CompareWithSession(target, ReadSession(*context.api, map, session, NamedVolumes(target)));
    return ReportDifferences(comparison, name, {}).records;
}

} // namespace fbwfctl
