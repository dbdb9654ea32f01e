/*
 * Runs each added body on its own thread. The threads start blocked on one manual-reset event and
 * are released together once all exist. Finish sets that event and joins every thread, on success,
 * on a failed start and in the destructor.
 */
#include "support/Race.h"

#include <process.h>

#include <stdexcept>

namespace testsupport {

// Manual-reset and initially unset: a single SetEvent releases every waiting thread and stays set
// for any thread that reaches the wait later.
Race::Race() : start(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!start)
        throw std::runtime_error("cannot create the start event of a race");
}

Race::~Race()
{
    Finish();
}

void Race::Add(std::function<void()> body)
{
    runners.push_back({start.Get(), std::move(body)});
}

void Race::Run()
{
    for (Runner& runner : runners) {
        // Each thread gets a pointer into runners, so runners must not change while threads run.
        threads.emplace_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Main, &runner, 0, nullptr)));
        // A failed start still releases and joins the threads already started before throwing.
        if (!threads.back()) {
            Finish();
            throw std::runtime_error("cannot start a thread of a race");
        }
    }
    Finish();
}

unsigned __stdcall Race::Main(void* self)
{
    const Runner& runner = *static_cast<const Runner*>(self);
    WaitForSingleObject(runner.start, INFINITE);
    runner.body();
    return 0;
}

// Threads started but not yet released are released too: they run to their
// end rather than wait for ever.
void Race::Finish() noexcept
{
    SetEvent(start.Get());
    for (const kx::orka::osdep::UniqueKernelHandle& thread : threads)
        if (thread)
            WaitForSingleObject(thread.Get(), INFINITE);
    threads.clear();
}

} // namespace testsupport
