#pragma once
// What differs between a baseline document and a session of the machine,
// found by the comparison and records diff reports with, so that check
// reports drift by exactly the rules diff lists it by.
#include <string>

#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DocumentTarget.h"

namespace fbwfctl {

// The document read and its volumes resolved once, for both sessions. A
// mistake in the document throws, as it does for diff.
class Baseline {
public:
    Baseline(CommandContext& context, const std::wstring& document);

    // diff's records of the differences (see help diff): each with its
    // "kind" (setting, volume, exclusion) and "onlyIn" (document or machine).
    Json Differences(Session session) const;

private:
    CommandContext& context;
    std::wstring name;
    VolumeMap map;
    Target target;
};

} // namespace fbwfctl
