/*
 * Progress draws one status line by going back to its start with "\r" and padding over what it
 * showed before, whose length shown keeps. Counting runs the work on its own thread through Work
 * and RunWork, redraws the elapsed seconds after every one-second wait, and rethrows the work's
 * exception on the calling thread once the Thread destructor has waited for it.
 */
#include "fbwfctl/output/Progress.h"

#include <windows.h>

#include <exception>

namespace fbwfctl {

namespace {

struct Work {
    // A reference: the caller's function must outlive the thread, which holds because the Thread
    // destructor waits before Counting returns.
    const std::function<void()>& run;
    std::exception_ptr failure;
};

DWORD WINAPI RunWork(void* parameter)
{
    auto* work = static_cast<Work*>(parameter);
    try {
        work->run();
    } catch (...) {
        // An exception cannot leave a thread, so it is kept and rethrown by Counting.
        work->failure = std::current_exception();
    }
    return 0;
}

class Thread {
public:
    explicit Thread(Work& work) : handle(CreateThread(nullptr, 0, RunWork, &work, 0, nullptr)) {}
    ~Thread()
    {
        if (handle) {
            WaitForSingleObject(handle, INFINITE);
            CloseHandle(handle);
        }
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    explicit operator bool() const { return handle != nullptr; }
    // Whether the thread ended within the time.
    bool Wait(DWORD milliseconds) const { return WaitForSingleObject(handle, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE handle;
};

} // namespace

void Progress::Show(const std::wstring& text)
{
    if (!enabled)
        return;
    std::wstring line = L"\r" + text;
    // Padding blanks the rest of a longer line shown before: with 12 characters shown and 8 now, 4
    // spaces follow.
    if (text.size() < shown)
        line.append(shown - text.size(), L' ');
    sink.Write(line);
    shown = text.size();
}

void Progress::Clear()
{
    if (!enabled || shown == 0)
        return;
    sink.Write(L"\r" + std::wstring(shown, L' ') + L"\r");
    shown = 0;
}

void Progress::Counting(const std::wstring& text, const std::function<void()>& work)
{
    if (!enabled) {
        work();
        return;
    }
    Work running{work, nullptr};
    {
        const Thread thread(running);
        if (!thread) {
            // No thread to spare: the work runs here, under a fixed line.
            Show(text);
            work();
            return;
        }
        unsigned seconds = 0;
        Show(text + L" 0 s");
        while (!thread.Wait(1000))
            Show(text + L" " + std::to_wstring(++seconds) + L" s");
    }
    if (running.failure)
        std::rethrow_exception(running.failure);
}

} // namespace fbwfctl
