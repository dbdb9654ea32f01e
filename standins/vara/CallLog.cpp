/*
 * Keeps, for each host function, a call counter, the arguments of its last call and a planned
 * failure. It also keeps a fixed log of freed handles and the switch for leaving a handle behind
 * on a miss. Host functions report each call through CountCall and each release through
 * RecordFreed. The VaraTest_ exports read this state, plan failures and reset it. VaraTest_Reset
 * clears the logs and the switch, and clears the store's damage counter through ForgetDamage.
 */
#include "CallLog.h"

#include <windows.h>

#include "HandleStore.h"

namespace vara {

namespace {

// every takes precedence over at. at is an absolute call number, and because calls start at 1
// after a reset, an at of 0 matches no call.
struct PlannedFailure {
    bool every = false;
    std::int32_t at = 0; // call number that fails, 0 for none
    std::int32_t code = 0;
};

struct FunctionLog {
    LONG volatile calls = 0;
    bool called = false;
    VaraCallRecord last{};
    PlannedFailure failure;
};

// Indexed by VaraFunction. CountCall indexes without checking Known, so its caller must pass a
// value below VaraFunctionCount.
FunctionLog logs[VaraFunctionCount];

constexpr std::int32_t kFreedCapacity = 256;
// Only the first 256 releases are stored. freedCount keeps counting past that, so
// VaraTest_FreedCount can exceed the capacity while VaraTest_FreedHandle returns null for those
// indexes.
void** freed[kFreedCapacity];
LONG volatile freedCount = 0;

bool leaveHandleOnMiss = false;

bool Known(VaraFunction function)
{
    return function >= 0 && function < VaraFunctionCount;
}

} // namespace

bool CountCall(VaraFunction function, const void* returnAddress, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2,
               std::uint32_t a3, std::int32_t& code)
{
    FunctionLog& log = logs[function];
    // InterlockedIncrement returns the new count, which is this call's number. For example, if
    // calls is 3 and FailCall(nth 2) sets at to 5, the second call from now raises calls to 5 and
    // fails.
    const LONG call = InterlockedIncrement(&log.calls);
    log.called = true;
    log.last = VaraCallRecord{returnAddress, {a0, a1, a2, a3}};
    const PlannedFailure& failure = log.failure;
    if (failure.every || failure.at == call) {
        code = failure.code;
        return true;
    }
    return false;
}

void RecordFreed(void** handle)
{
    // The count before the increment is the slot this release claims, so concurrent releases get
    // distinct slots.
    const LONG index = InterlockedIncrement(&freedCount) - 1;
    if (index < kFreedCapacity)
        freed[index] = handle;
}

bool LeaveHandleOnMiss()
{
    return leaveHandleOnMiss;
}

} // namespace vara

using namespace vara;

VARA_API void __cdecl VaraTest_Reset()
{
    for (FunctionLog& log : logs)
        log = FunctionLog();
    freedCount = 0;
    leaveHandleOnMiss = false;
    ForgetDamage();
}

VARA_API std::int32_t __cdecl VaraTest_CallCount(VaraFunction function)
{
    return Known(function) ? logs[function].calls : -1;
}

VARA_API bool __cdecl VaraTest_LastCall(VaraFunction function, VaraCallRecord* record)
{
    if (!Known(function) || !logs[function].called)
        return false;
    *record = logs[function].last;
    return true;
}

VARA_API void __cdecl VaraTest_FailCall(VaraFunction function, std::int32_t nth, std::int32_t code)
{
    if (!Known(function) || nth < 0)
        return;
    PlannedFailure& failure = logs[function].failure;
    // An nth of 0 plans a failure for every call. An nth of n plans one failure n calls after the
    // current count.
    failure.every = nth == 0;
    failure.at = nth == 0 ? 0 : logs[function].calls + nth;
    failure.code = code;
}

VARA_API void __cdecl VaraTest_LeaveHandleOnMiss(bool leave)
{
    leaveHandleOnMiss = leave;
}

VARA_API std::int32_t __cdecl VaraTest_FreedCount()
{
    return freedCount;
}

VARA_API VaraHandle __cdecl VaraTest_FreedHandle(std::int32_t index)
{
    return index >= 0 && index < freedCount && index < kFreedCapacity ? freed[index] : nullptr;
}
