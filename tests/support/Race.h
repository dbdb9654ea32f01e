#pragma once
// Threads released together by one event, to make calls meet. The race
// waits for every thread it started before it goes, so that no thread
// outlives what it works on, whatever check fails first.
#include <functional>
#include <vector>

#include "kx/orka/osdep/UniqueHandle.h"

namespace testsupport {

class Race {
public:
    Race();
    ~Race();
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;

    // A thread of the race; all are added before it runs.
    void Add(std::function<void()> body);
    // Starts every thread, releases them together and waits until all have
    // ended. Throws when a thread cannot be started.
    void Run();

private:
    struct Runner {
        HANDLE start;
        std::function<void()> body;
    };
    static unsigned __stdcall Main(void* runner);
    void Finish() noexcept;

    kx::orka::osdep::UniqueKernelHandle start;
    std::vector<Runner> runners;
    std::vector<kx::orka::osdep::UniqueKernelHandle> threads;
};

} // namespace testsupport
