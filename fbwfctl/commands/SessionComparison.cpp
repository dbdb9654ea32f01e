/*
 * Compares a document's target with one session's configuration and collects the differences in a
 * fixed order: the global settings, then each volume the document names, then the volumes
 * protected only on the machine. A setting the document leaves out never differs. Volumes are
 * matched by identity, not by name, and exclusions are matched by NameSet, each side checked
 * against the other. Volumes whose exclusions cannot be read, or are not listed, go into separate
 * lists rather than into the differences.
 */
#include "fbwfctl/commands/SessionComparison.h"

#include "common/Megabyte.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

namespace {

using kx::common::kMegabyte;

// A difference is recorded only when the values differ. Flags come in as 0 or 1, so this one path
// serves both flags and byte counts.
void CompareSetting(Comparison& comparison, const char* setting, ChangeValue value, std::uint64_t inDocument,
                    std::uint64_t onMachine)
{
    if (inDocument != onMachine)
        comparison.differences.push_back({DifferenceKind::Setting, setting, value, inDocument, onMachine});
}

// A flag missing from the document means the document leaves it alone, so no difference is
// recorded.
void CompareFlag(Comparison& comparison, const char* setting, const std::optional<bool>& inDocument, bool onMachine)
{
    if (inDocument)
        CompareSetting(comparison, setting, ChangeValue::Flag, *inDocument ? 1 : 0, onMachine ? 1 : 0);
}

void CompareSettings(Comparison& comparison, const DesiredConfig& desired, const GlobalSettings& now)
{
    CompareFlag(comparison, "filterEnabled", desired.filterEnabled, now.filterEnabled);
    // The document gives the threshold in megabytes and the session in bytes. A document value of
    // 256 is therefore compared as 256 * kMegabyte against the session's cacheThreshold.
    if (desired.thresholdMegabytes)
        CompareSetting(comparison, "cacheThresholdBytes", ChangeValue::Bytes, *desired.thresholdMegabytes * kMegabyte,
                       now.cacheThreshold);
    CompareFlag(comparison, "compression", desired.compression, now.compression);
    CompareFlag(comparison, "preallocation", desired.preallocation, now.preallocation);
}

void AddOnlyIn(Comparison& comparison, DifferenceKind kind, const Volume& volume, const std::wstring& path,
               bool onlyInDocument)
{
    Difference difference{kind};
    difference.volume = volume;
    difference.path = path;
    difference.onlyInDocument = onlyInDocument;
    comparison.differences.push_back(std::move(difference));
}

void CompareExclusions(Comparison& comparison, const Volume& volume, const std::vector<std::wstring>& wanted,
                       const std::vector<std::wstring>& listed)
{
    // The document's exclusions missing on the machine come first (onlyInDocument true), then the
    // machine's exclusions missing from the document (false). Each group keeps its own list's
    // order.
    const NameSet inDocument(wanted), onMachine(listed);
    for (const std::wstring& path : wanted)
        if (!onMachine.Holds(path))
            AddOnlyIn(comparison, DifferenceKind::Exclusion, volume, path, true);
    for (const std::wstring& path : listed)
        if (!inDocument.Holds(path))
            AddOnlyIn(comparison, DifferenceKind::Exclusion, volume, path, false);
}

// Volumes by identity: the document may name C: where the write filter lists
// \Device\HarddiskVolume1.
void CompareVolume(Comparison& comparison, const TargetVolume& wanted, const SessionConfig& session)
{
    const VolumeConfig* found = FindVolume(session, wanted.volume);
    // The difference carries the session's own name for the volume when it lists it, and the
    // document's name otherwise.
    const Volume volume = found ? found->volume : wanted.volume;
    // A volume the session does not list, or lists as unprotected, counts as protected only in the
    // document.
    if (!(found && found->isProtected))
        AddOnlyIn(comparison, DifferenceKind::Volume, volume, {}, true);
    if (!wanted.exclusions)
        return;
    // An unavailable volume is recorded and returned from here, so its exclusions are neither
    // compared nor counted as unlisted.
    if (found && !found->unavailable.empty()) {
        comparison.unavailable.push_back(volume);
        return;
    }
    const bool listed = found && found->exclusions;
    // An unlisted volume is compared against an empty list, so every exclusion the document wants
    // shows up as only in the document.
    if (!listed)
        comparison.unlisted.push_back(volume);
    CompareExclusions(comparison, volume, *wanted.exclusions,
                      listed ? *found->exclusions : std::vector<std::wstring>());
}

} // namespace

Comparison CompareWithSession(const Target& target, const SessionConfig& session)
{
    Comparison comparison;
    CompareSettings(comparison, target.settings, session.settings);
    // A document that names no volumes is not compared on volumes at all, so volumes protected on
    // the machine are not reported either.
    if (!target.volumes)
        return comparison;
    for (const TargetVolume& wanted : *target.volumes)
        CompareVolume(comparison, wanted, session);
    const std::vector<Volume> named = NamedVolumes(target);
    // Session volumes the document does not name are reported only if protected, and only after
    // all of the document's own volumes.
    for (const VolumeConfig& config : session.volumes)
        if (config.isProtected && !HoldsVolume(named, config.volume))
            AddOnlyIn(comparison, DifferenceKind::Volume, config.volume, {}, false);
    return comparison;
}

} // namespace fbwfctl
