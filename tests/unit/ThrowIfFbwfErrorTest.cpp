/*
 * Checks how ThrowIfFbwfError turns an FBWF result number into one of the library's exceptions.
 * The same number can mean different things depending on the operation that returned it, so each
 * row pairs a result with a Kind. 0 throws nothing, 87 becomes an invalid-argument status whose
 * text names the argument for that Kind, and any unmapped number becomes -311051 with the number
 * in its text. Check catches the common exception base and keeps its code, text and location, so
 * one table covers every exception class.
 */
#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"

using kx::strata::fbwf::FbwfResultKind;
using kx::strata::fbwf::ThrowIfFbwfError;
using Kind = FbwfResultKind;

namespace {

struct Outcome {
    std::int32_t code;
    std::string text;
    std::uint32_t line;
    const char* file;
};

// A result that throws nothing comes back as code 0, empty text and no location, which is what the
// row for 0 expects.
Outcome Check(std::uint32_t result, Kind kind)
{
    try {
        ThrowIfFbwfError(result, kind);
    } catch (const kx::orka::exception::Exception& e) {
        return {e.GetErrorCode(), e.what(), e.GetLine(), e.GetFile()};
    }
    return {0, "", 0, nullptr};
}

} // namespace

TEST_CASE("every FBWF result maps to its class, code and text, without a location")
{
    struct Row {
        std::uint32_t result;
        Kind kind;
        std::int32_t code;
        const char* text;
    };
    // The same result 1 gives four statuses for four kinds, and the largest result is printed
    // unsigned, as 4294967295.
    const Row rows[] = {
        {0, Kind::CommitFile, 0, ""},
        {1, Kind::CommitFile, -311043,
         "Cannot commit given file, it may be in an exclusion path, renamed or not a file exist on physical media."},
        {1, Kind::RestoreFile, -311045,
         "Cannot restore given file, it may be in an exclusion path, renamed or not a file exist on physical media."},
        {1, Kind::FindNextCacheEntry, -311050, "Cannot find entry from cache."},
        {1, Kind::FindFirstCacheEntry, -311040,
         "FBWF is currently disabled, not enabled for next session or given volume is not protected by FBWF."},
        {2, Kind::RemoveExclusion, -311048, "Path want to remove does not in the exclusion list for next session."},
        {2, Kind::AddExclusion, -311042, "The given file is not valid, or not cached by FBWF."},
        {5, Kind::EnableFilter, -311047, "File to restore does not in FBWF cache."},
        {8, Kind::GetMemoryUsage, -311049, "Not enough memory to list all the cache entries."},
        {15, Kind::ProtectVolume, -311041, "The given volume is not valid or not protected by FBWF."},
        {19, Kind::CommitFile, -311044, "The given file is write-proctected (e.g. on CD-ROM)."},
        {87, Kind::ProtectVolume, -1967362033, "Invalid argument(s): empty volume name"},
        {87, Kind::UnprotectVolume, -1967362033, "Invalid argument(s): empty volume name"},
        {87, Kind::RemoveExclusion, -1967362033, "Invalid argument(s): empty volume name or file path"},
        {87, Kind::SetCacheThreshold, -1967362033, "Invalid argument(s): size limit value is out of range"},
        {87, Kind::FindNextCacheEntry, -1967362033, "Invalid argument(s): null buffer to store cache item"},
        {87, Kind::GetVolumeList, -1967362033, "Invalid argument(s): null buffer to store volume list"},
        {87, Kind::GetExclusionList, -1967362033, "Invalid argument(s): invalid FBWF operation argument"},
        {6009, Kind::RestoreFile, -311046, "Want to restore a read-only file."},
        {234, Kind::GetVolumeList, -311051, "FBWF returned an unknown error.(234)"},
        {4294967295u, Kind::EnableFilter, -311051, "FBWF returned an unknown error.(4294967295)"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.result);
        const Outcome outcome = Check(row.result, row.kind);
        CHECK(outcome.code == row.code);
        CHECK(outcome.text == row.text);
        CHECK(outcome.line == 0u);
        CHECK(outcome.file == nullptr);
    }
}

TEST_CASE("codes between the mapped ones are unknown errors")
{
    // The gaps among the mapped results 1, 2, 5, 8 and 15.
    for (std::uint32_t result : {3u, 4u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 14u})
        CHECK(Check(result, Kind::EnableFilter).code == -311051);
}
