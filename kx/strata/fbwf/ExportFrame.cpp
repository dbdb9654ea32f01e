/*
 * Holds the failure handling that RunExport's catch clauses call into. ReturnClassified chooses
 * between writing a description (ReturnDescribed) and reporting (ReturnReported), using the
 * export's list of classes. ReturnDescribed turns the message into wide text and writes it into
 * the host error handle; a failure while doing so is reported, but the returned status stays the
 * original failure's. Every report carries kSource and the line the export passed in.
 */
#include "kx/strata/fbwf/ExportFrame.h"

#include <cstring>
#include <typeinfo>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/LocalWideText.h"
#include "kx/orka/osdep/ReleaseAssert.h"

namespace kx::strata::fbwf {

namespace {
// Report lines name the export in every report; the numbers are fixed.
constexpr const char* kSource = "kx\\strata\\fbwf\\exportablesFbwfApi";
} // namespace

bool IsHostTrue(const std::uint8_t* flag)
{
    // A null flag pointer throws InvalidArgument2 before any read; any byte other than 1, such as
    // 2, counts as false.
    RequireArgument(flag, "null flag pointer");
    return *flag == 1;
}

void RequireArgument(const void* pointer, const char* what)
{
    if (!pointer)
        throw orka::exception::InvalidArgument2(what);
}

std::int32_t ReturnDescribed(const orka::exception::Exception& failure, HostStrHandle error, std::int32_t line) noexcept
{
    // A null error handle would receive a new host handle that nobody frees.
    if (!error)
        return failure.GetErrorCode();
    // Both the conversion and the host write may throw, and this function is noexcept, so each
    // throw is caught here.
    try {
        const char* const text = failure.what();
        // A null what() gives length 0, so strlen is never called on null.
        const orka::osdep::LocalWideText description(text, text ? static_cast<std::uint32_t>(std::strlen(text)) : 0,
                                                     "");
        WriteHostString(description.CStr(), description.Length(), &error);
    } catch (const std::exception& storeFailure) {
        orka::osdep::ReportUnexpectedException(storeFailure, kSource, line);
    } catch (...) {
        ReturnReportedUnknown(line);
    }
    return failure.GetErrorCode();
}

std::int32_t ReturnClassified(const orka::exception::Exception& failure, const ListedClass* first,
                              const ListedClass* last, HostStrHandle error, std::int32_t line) noexcept
{
    // The first pass compares exact dynamic types only, with no casts.
    const std::type_info& type = typeid(failure);
    for (const ListedClass* listed = first; listed != last; ++listed)
        if (*listed->type == type)
            return ReturnDescribed(failure, error, line);
    // This pass is reached only when the failure's exact class is unlisted; the first listed base
    // class in list order wins, as ordered catch clauses would.
    for (const ListedClass* listed = first; listed != last; ++listed)
        if (const orka::exception::Exception* as = listed->as(failure))
            return ReturnDescribed(*as, error, line);
    // Nothing listed matched: the failure is reported and the error handle is left as passed.
    return ReturnReported(failure, line);
}

std::int32_t ReturnReported(const std::exception& failure, std::int32_t line) noexcept
{
    return orka::osdep::ReportUnexpectedException(failure, kSource, line);
}

std::int32_t ReturnReportedUnknown(std::int32_t line) noexcept
{
    // Whatever was thrown, it is reported and the same fixed status is returned.
    orka::osdep::ReleaseAssert("\n        Unexpected non-standard exception caught \n", kSource, line);
    return static_cast<std::int32_t>(0x80004005u);
}

} // namespace kx::strata::fbwf
