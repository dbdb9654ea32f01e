// One event log written by several writers: objects of one process on
// handles of their own, and processes with threads of their own, all at once.
#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EventLogView.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using kx::orka::osdep::AbsTime;
using kx::orka::osdep::EventLogFile;
using logview::ReadLog;
using logview::View;
using testsupport::Process;
using testsupport::ScopedRegistryValue;

namespace {

using Texts = std::vector<std::string>;

bool Write(EventLogFile& log, const std::string& description)
{
    return log.Write(AbsTime::Missing(), 1000, "m", 1, description.c_str());
}

// The descriptions of the entries, oldest first.
Texts Entries(const std::wstring& path)
{
    return ReadLog(path).Entries();
}

} // namespace

TEST_CASE("writers on handles of their own take turns on one ring")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"shared.html");
    EventLogFile first(path.c_str(), 3, 0);
    EventLogFile second(path.c_str(), 3, 0);
    REQUIRE(first.IsOpen());
    REQUIRE(second.IsOpen());

    // Each writer continues where the other left the file, also round the ring.
    const struct {
        EventLogFile& writer;
        const char* entry;
        Texts entries;
    } steps[] = {
        {first, "a1", {"a1"}},
        {second, "b1", {"a1", "b1"}},
        {first, "a2", {"a1", "b1", "a2"}},
        {second, "b2", {"b1", "a2", "b2"}},
        {second, "b3", {"a2", "b2", "b3"}},
        {first, "a3", {"b2", "b3", "a3"}},
    };
    for (const auto& step : steps) {
        CAPTURE(step.entry);
        REQUIRE(Write(step.writer, step.entry));
        CHECK(Entries(path) == step.entries); // ReadLog also checks the one highlighted row
    }
}

TEST_CASE("a capacity asked for takes effect when a writer opens the log; open writers follow the file")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"capacity.html");
    EventLogFile small(path.c_str(), 3, 0);
    REQUIRE(Write(small, "s1"));
    REQUIRE(Write(small, "s2"));

    EventLogFile large(path.c_str(), 5, 0); // rebuilds the file with 5 rows
    CHECK(ReadLog(path).capacity == 5);
    REQUIRE(Write(small, "s3")); // follows the file rather than rebuilding it back
    REQUIRE(Write(large, "l1"));
    REQUIRE(Write(small, "s4"));
    const View view = ReadLog(path);
    CHECK(view.capacity == 5);
    CHECK(view.Entries() == Texts{"s1", "s2", "s3", "l1", "s4"});
    CHECK(small.Capacity() == 5u);
}

namespace {

// `processes` of eventlog_peer, each with `threads` threads writing `entries` entries into
// the log named after the peer, released together by a named event.
View RunPeers(const testsupport::ScratchDirectory& scratch, int processes, int threads, int entries,
              std::uint32_t capacity)
{
    ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    const std::wstring eventName = L"kx-eventlog-peers-" + std::to_wstring(GetCurrentProcessId());
    const kx::orka::osdep::UniqueKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    REQUIRE(start);
    const kx::orka::osdep::UniqueKernelHandle ready(
        CreateSemaphoreW(nullptr, 0, processes * threads, (eventName + L".ready").c_str()));
    REQUIRE(ready);
    std::vector<Process> peers;
    for (int p = 1; p <= processes; ++p)
        peers.emplace_back(testsupport::CommandLine({testsupport::ProgramFile(L"eventlog_peer.exe"), eventName,
                                                     std::to_wstring(threads), std::to_wstring(entries),
                                                     std::to_wstring(capacity), L"p" + std::to_wstring(p)}));
    // Every thread of every peer waits at the start before any is released.
    for (int t = 0; t < processes * threads; ++t)
        REQUIRE(WaitForSingleObject(ready.Get(), 60000) == WAIT_OBJECT_0);
    SetEvent(start.Get());
    for (Process& peer : peers)
        CHECK(peer.Finish(120000) == 0);
    return ReadLog(scratch.Path() + L"\\ORKA\\Error Logs\\eventlog_peer.html");
}

// Each writer's entries among `kept`, in the order they stand: the numbers n
// of its descriptions p<process>.<thread>.<n>.
std::map<std::string, std::vector<int>> ByWriter(const Texts& kept)
{
    std::map<std::string, std::vector<int>> writers;
    for (const std::string& entry : kept) {
        const size_t dot = entry.rfind('.');
        REQUIRE(dot != std::string::npos);
        writers[entry.substr(0, dot)].push_back(std::stoi(entry.substr(dot + 1)));
    }
    return writers;
}

} // namespace

TEST_CASE("processes and threads logging at once keep every entry, each once, in one ring")
{
    constexpr int kProcesses = 6, kThreads = 2, kEntries = 25;
    constexpr int kWritten = kProcesses * kThreads * kEntries;
    const struct {
        std::uint32_t capacity;
        long count, newest;
    } cases[] = {
        {1000, kWritten, kWritten},        // all kept
        {20, 20, (kWritten - 1) % 20 + 1}, // wrapped: the newest 20
    };
    for (const auto& c : cases) {
        CAPTURE(c.capacity);
        testsupport::ScratchDirectory scratch;
        const View view = RunPeers(scratch, kProcesses, kThreads, kEntries, c.capacity);
        CHECK(view.capacity == long(c.capacity));
        CHECK(view.count == c.count);
        CHECK(view.newest == c.newest);
        const Texts kept = view.Entries();
        CHECK(std::set<std::string>(kept.begin(), kept.end()).size() == kept.size());
        // Each writer's entries stand in the order written, and what the
        // ring dropped are the oldest: each writer keeps its last ones.
        for (const auto& [writer, numbers] : ByWriter(kept)) {
            CAPTURE(writer);
            std::vector<int> last;
            for (int n = kEntries - int(numbers.size()) + 1; n <= kEntries; ++n)
                last.push_back(n);
            CHECK(numbers == last);
        }
        if (c.count == kWritten)
            CHECK(ByWriter(kept).size() == size_t(kProcesses * kThreads));
    }
}
