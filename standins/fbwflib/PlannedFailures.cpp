#include "PlannedFailures.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FbwfSimControl.h"
#include "Guarded.h"
#include "SimFailure.h"
#include "StateFile.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/strata/util/FbwfFunctions.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::UniqueKernelHandle;

const char* KnownFunction(const char* name)
{
    // A plan may name any function the library binds.
    for (const char* known : kx::strata::util::kFbwfFunctionNames)
        if (name && lstrcmpiA(known, name) == 0)
            return known;
    return nullptr;
}

struct Plan {
    std::string function;
    std::uint32_t code;
    std::uint32_t times;
};

// One line a plan: the function, the code and the calls left. Lines that
// are not such a plan are dropped.
std::vector<Plan> ParsePlans(const std::string& text)
{
    std::vector<Plan> plans;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        char function[64];
        unsigned long code = 0;
        unsigned long times = 0;
        if (std::sscanf(line.c_str(), "%63s %lu %lu", function, &code, &times) == 3 && KnownFunction(function) &&
            code != 0 && times != 0)
            plans.push_back({function, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(times)});
        start = end + 1;
    }
    return plans;
}

std::string FormatPlans(const std::vector<Plan>& plans)
{
    std::string text;
    for (const Plan& plan : plans) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %lu %lu\n", plan.function.c_str(), static_cast<unsigned long>(plan.code),
                      static_cast<unsigned long>(plan.times));
        text += line;
    }
    return text;
}

constexpr DWORD kPatienceMs = 2000;

// The plan file opened by this process alone, for one read-modify-write:
// no other process opens it meanwhile, so no plan is used twice or lost.
// Null when it does not exist and `create` is false.
UniqueKernelHandle OpenAlone(const std::wstring& path, bool create)
{
    const DWORD start = GetTickCount();
    for (;;) {
        UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return file;
        const DWORD error = GetLastError();
        if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            return UniqueKernelHandle();
        if (error != ERROR_SHARING_VIOLATION || GetTickCount() - start >= kPatienceMs)
            throw SimFailure(error);
        Sleep(1);
    }
}

std::vector<Plan> ReadPlans(const UniqueKernelHandle& file)
{
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    do {
        if (!ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr))
            throw LastError();
        text.append(chunk, read);
    } while (read > 0);
    return ParsePlans(text);
}

void WritePlans(const UniqueKernelHandle& file, const std::vector<Plan>& plans)
{
    const std::string text = FormatPlans(plans);
    DWORD written = 0;
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !SetEndOfFile(file.Get()))
        throw LastError();
}

std::wstring PlanPath()
{
    return StatePath() + L".failures";
}

// Without a plan the file is absent or empty; every call of the filter asks,
// so that case costs one look at the file's size, and calls on several
// threads do not queue for the file.
bool MayHavePlans(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

} // namespace

void PlanFailures(const char* function, std::uint32_t code, std::uint32_t times)
{
    const char* known = KnownFunction(function);
    if (!known || code == 0)
        throw SimFailure(ERROR_INVALID_PARAMETER);
    const UniqueKernelHandle file = OpenAlone(PlanPath(), true);
    std::vector<Plan> plans = ReadPlans(file);
    std::vector<Plan> kept;
    for (const Plan& plan : plans)
        if (plan.function != known)
            kept.push_back(plan);
    if (times > 0)
        kept.push_back({known, code, times});
    WritePlans(file, kept);
}

std::optional<std::uint32_t> TakePlannedFailure(const char* function)
{
    const std::wstring path = PlanPath();
    if (!MayHavePlans(path))
        return std::nullopt;
    const UniqueKernelHandle file = OpenAlone(path, false);
    if (!file)
        return std::nullopt;
    std::vector<Plan> plans = ReadPlans(file);
    for (auto plan = plans.begin(); plan != plans.end(); ++plan) {
        if (plan->function != function)
            continue;
        const std::uint32_t code = plan->code;
        if (--plan->times == 0)
            plans.erase(plan);
        WritePlans(file, plans);
        return code;
    }
    return std::nullopt;
}

void ForgetPlannedFailures()
{
    if (const UniqueKernelHandle file = OpenAlone(PlanPath(), false))
        WritePlans(file, {});
}

} // namespace fbwfsim

extern "C" uint32_t __cdecl FbwfSim_FailCalls(const char* function, uint32_t code, uint32_t times)
{
    return fbwfsim::Guarded([&] {
        fbwfsim::PlanFailures(function, code, times);
        return std::uint32_t{ERROR_SUCCESS};
    });
}
