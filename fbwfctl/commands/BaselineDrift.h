#pragma once
// What differs between a baseline document and a session of the machine,
// found by the comparison and records diff reports with, so that check
// reports drift by exactly the rules diff lists it by.
#include <string>

#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

// diff's records of the differences (see help diff): each with its "kind"
// (setting, volume, exclusion) and "onlyIn" (document or machine). A
// mistake in the document throws, as it does for diff.
Json BaselineDifferences(CommandContext& context, const std::wstring& document, Session session);

} // namespace fbwfctl
