/*
 * Builds the wide messages of the failures that need formatting; both start with the numeric
 * status, e.g. "error 5: ...".
 */
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

std::wstring ApiMessage(const std::wstring& exportName, std::int32_t status, const std::wstring& description)
{
    std::wstring message = L"error " + std::to_wstring(status) + L": ";
    // With no description, the message names the export, so the failing call can still be
    // identified.
    if (description.empty())
        return message + exportName + L" failed unexpectedly and gave no description.";
    return message + description;
}

} // namespace

ApiFailure::ApiFailure(std::wstring exportName, std::int32_t status, std::wstring description, FilterKind kind)
    : ToolError(ApiMessage(exportName, status, description)), exportName(std::move(exportName)), status(status),
      description(std::move(description)), kind(kind)
{
}

SimulatorFailure::SimulatorFailure(std::wstring control, std::uint32_t result, std::wstring meaning)
    : ToolError(L"error " + std::to_wstring(result) + L" from the simulator: " + meaning + L"."),
      control(std::move(control)), result(result), meaning(std::move(meaning))
{
}

} // namespace fbwfctl
