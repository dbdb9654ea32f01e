// Failures planned for the next calls of a function: answered by whichever
// process calls, used up call by call, and gone with a fresh machine.
#include "SimulatorTesting.h"

#include "support/Process.h"
#include "support/TestSupport.h"

using namespace simtest;

namespace {

// A call of FbwfProtectVolume in another process on this machine; its result.
DWORD ProtectInPeer(const wchar_t* volume)
{
    // Runs the peer program on the same state file as this process, asking it to protect the
    // volume, and waits up to 60 seconds. The peer's exit code serves as the result of its call,
    // so a plan made here can be seen being answered in another process.
    return testsupport::Process(testsupport::CommandLine(
                                    {testsupport::ProgramFile(L"fbwfsim_peer.exe"), StatePath(), L"protect", volume}))
        .Finish(60000);
}

// Only the next-session flag is read, because enabling changes nothing until a restart. A planned
// failure shows here as this flag staying 0.
bool NextEnabled()
{
    return ReadFlags(FbwfIsFilterEnabled).next == 1;
}

} // namespace

TEST_CASE_FIXTURE(FreshMachine, "a refused plan changes nothing: an unknown function, a code of 0")
{
    struct Case {
        const char* function;
        std::uint32_t code;
    };
    // Every case must be refused with 87. The cases are an unknown name, an empty name, a null
    // name, a name that is only a prefix of a real one, and a code of 0, which would not be a
    // failure.
    for (const Case& refused : {Case{"FbwfNoSuchFunction", 8}, Case{"", 8}, Case{nullptr, 8}, Case{"FbwfEnable", 8},
                                Case{"FbwfEnableFilter", 0}}) {
        CAPTURE(refused.function ? refused.function : "(null)");
        CHECK(FbwfSim_FailCalls(refused.function, refused.code, 1) == 87);
    }
    // None of the refused plans was stored, so the next enable call works and its effect reaches
    // the machine.
    CHECK(FbwfEnableFilter() == 0);
    CHECK(NextEnabled());
}

TEST_CASE_FIXTURE(FreshMachine, "the next N calls answer the planned code and do nothing else; then calls work again")
{
    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 1359, 2) == 0);
    CHECK(FbwfDisableFilter() == 0); // another function is not planned
    // The first two enable calls answer 1359 and leave the next-session flag at 0. The third finds
    // the count of 2 used up and works.
    CHECK(FbwfEnableFilter() == 1359);
    CHECK_FALSE(NextEnabled());
    CHECK(FbwfEnableFilter() == 1359);
    CHECK_FALSE(NextEnabled());
    CHECK(FbwfEnableFilter() == 0);
    CHECK(NextEnabled());

    // The call records show what the caller saw.
    FbwfSimCall call{};
    // The first recorded FbwfEnableFilter call holds the planned code, so planned failures appear
    // in the call records like any other answer.
    REQUIRE(FbwfSim_GetCall("FbwfEnableFilter", 1, &call) == 1);
    CHECK(call.result == 1359);
}

TEST_CASE_FIXTURE(FreshMachine, "a name in any case; a new plan replaces the old one, times 0 drops it")
{
    REQUIRE(FbwfSim_FailCalls("fbwfenablefilter", 8, 5) == 0);
    // Names match without case. The second plan replaces the first outright, giving code 19 for
    // one call instead of 8 for five, so the second enable call below works.
    REQUIRE(FbwfSim_FailCalls("FBWFENABLEFILTER", 19, 1) == 0);
    CHECK(FbwfEnableFilter() == 19);
    CHECK(FbwfEnableFilter() == 0);

    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 8, 3) == 0);
    // A count of 0 is accepted and drops the three-call plan instead of being refused.
    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 8, 0) == 0);
    CHECK(FbwfEnableFilter() == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "plans of several functions are kept apart")
{
    // Each function keeps its own code and count: using up the FbwfGetMemoryUsage plan leaves the
    // enable plan waiting.
    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 8, 1) == 0);
    REQUIRE(FbwfSim_FailCalls("FbwfGetMemoryUsage", 6, 1) == 0);
    FilterMemoryUsage usage{};
    CHECK(FbwfGetMemoryUsage(&usage) == 6);
    CHECK(FbwfGetMemoryUsage(&usage) == 0);
    CHECK(FbwfEnableFilter() == 8);
    CHECK(FbwfEnableFilter() == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "a plan made in one process is answered in another, once")
{
    REQUIRE(FbwfEnableFilter() == 0);
    // The plan is made here and used up by the peer. The peer gets 19 and C: stays off the
    // next-session list, then the same call in this process works.
    REQUIRE(FbwfSim_FailCalls("FbwfProtectVolume", 19, 1) == 0);
    CHECK(ProtectInPeer(L"C:") == 19);
    CHECK(VolumeList(0).empty());
    CHECK(FbwfProtectVolume(L"C:") == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "a script of this process comes before a plan; a fresh machine has no plans")
{
    // A script of this process answers first and leaves the plan unused. Only after the scripts
    // are cleared does the plan answer, with 8.
    FbwfSim_ScriptResult("FbwfEnableFilter", 5);
    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 8, 1) == 0);
    CHECK(FbwfEnableFilter() == 5);
    FbwfSim_ClearScripts();
    CHECK(FbwfEnableFilter() == 8);

    REQUIRE(FbwfSim_FailCalls("FbwfEnableFilter", 8, 1) == 0);
    // Resetting the machine drops a plan that was never used.
    REQUIRE(FbwfSim_ResetMachine() == 0);
    CHECK(FbwfEnableFilter() == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "a planned exit ends the process at its Nth call, before that call changes anything")
{
    // The process ID in the name keeps concurrent test runs from sharing the event. The event is
    // created manual-reset and already signalled, and it is passed to the peer as its last
    // argument.
    const std::wstring start = L"KxPlannedExitStart-" + std::to_wstring(GetCurrentProcessId());
    const kx::orka::osdep::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, TRUE, start.c_str()));
    REQUIRE(event);
    struct Case {
        const wchar_t* call;
        DWORD exitCode;
        std::size_t exclusionsMade;
    };
    // Each case gives the value of FBWFSIM_EXIT_AT_CALL and its expected outcome. At call 1 the
    // peer ends with 86 before any of its five exclusions, and at call 4 only three exist. With 6,
    // 0 or "x" the peer ends normally with all five made.
    for (const Case& planned :
         {Case{L"1", 86, 0}, Case{L"4", 86, 3}, Case{L"6", 0, 5}, Case{L"0", 0, 5}, Case{L"x", 0, 5}}) {
        CAPTURE(planned.call);
        // Each case starts from a reset machine with C: protected for the next session, so the
        // peer's exclusions on C: are accepted.
        REQUIRE(FbwfSim_ResetMachine() == 0);
        REQUIRE(FbwfEnableFilter() == 0);
        REQUIRE(FbwfProtectVolume(L"C:") == 0);
        DWORD exitCode = 0;
        {
            // The variable is set only for this block, so the peer inherits it and it is restored
            // before the next case.
            const testsupport::ScopedEnvironment exitAt(L"FBWFSIM_EXIT_AT_CALL", planned.call);
            exitCode = testsupport::Process(
                           testsupport::CommandLine({testsupport::ProgramFile(L"fbwfsim_peer.exe"), StatePath(),
                                                     L"exclusions", L"C:", L"\\made", L"5", start}))
                           .Finish(60000);
        }
        CHECK(exitCode == planned.exitCode);
        // The exclusions left on the machine show where the peer stopped: the planned call itself
        // made no change.
        CHECK(ExclusionList(L"C:", 0).size() == planned.exclusionsMade);
    }
}
