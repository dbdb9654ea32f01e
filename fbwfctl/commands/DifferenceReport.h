#pragma once
// diff's report of how a document differs from a session: a record for
// scripts and a line for people per difference. check reports drift from a
// baseline by the same records.
#include <string>

#include "fbwfctl/commands/SessionComparison.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

struct DifferenceReport {
    Json records = Json::array(); // each with its "kind" and, for a volume or an exclusion, "onlyIn"
    std::wstring text;            // "  <difference>\n" each
};

// `documentName` and `sessionName` ("the next session") as the lines name them.
DifferenceReport ReportDifferences(const Comparison& comparison, const std::wstring& documentName,
                                   const std::wstring& sessionName);

} // namespace fbwfctl
