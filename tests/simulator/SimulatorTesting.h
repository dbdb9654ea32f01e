// Helpers of the simulator's tests: a fresh machine per test, and the
// size-then-fetch protocol of the list and find functions, done the way a
// caller of the real library does it.
#pragma once
#include <windows.h>

#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FbwfLib.h"
#include "FbwfSimControl.h"
#include "common/Megabyte.h"

namespace simtest {

using kx::common::kMegabyte;

// The device name Windows maps a drive letter ("C:") to.
inline std::wstring DeviceOf(const wchar_t* letter)
{
    wchar_t target[MAX_PATH];
    REQUIRE(QueryDosDeviceW(letter, target, MAX_PATH) > 0);
    return target;
}

// Whether the machines of this run answer with drive letters rather than
// device names (FBWFSIM_VOLUME_NAMES=letter when they were made).
inline bool AnswersLetters()
{
    wchar_t form[16] = L"";
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_VOLUME_NAMES", form, 16);
    return length > 0 && length < 16 && lstrcmpiW(form, L"letter") == 0;
}

// Volumes given by their drive letters, named as the machine answers.
inline std::vector<std::wstring> Answered(std::initializer_list<const wchar_t*> letters)
{
    std::vector<std::wstring> names;
    for (const wchar_t* letter : letters)
        names.push_back(AnswersLetters() ? std::wstring(letter) : DeviceOf(letter));
    return names;
}

// Each test starts on a fresh machine, with no scripts and no call records.
struct FreshMachine {
    FreshMachine()
    {
        FbwfSim_ClearScripts();
        REQUIRE(FbwfSim_ResetMachine() == 0);
    }
    ~FreshMachine() { FbwfSim_ClearScripts(); }
};

// C: and D: protected in the running session, the filter on.
struct RunningMachine : FreshMachine {
    RunningMachine()
    {
        REQUIRE(FbwfEnableFilter() == 0);
        REQUIRE(FbwfProtectVolume(L"C:") == 0);
        REQUIRE(FbwfProtectVolume(L"D:") == 0);
        REQUIRE(FbwfSim_Restart() == 0);
    }
};

struct Flags {
    std::uint32_t current;
    std::uint32_t next;
    bool operator==(const Flags& other) const { return current == other.current && next == other.next; }
};

template <class Query>
Flags ReadFlags(Query query)
{
    Flags flags{99, 99};
    REQUIRE(query(&flags.current, &flags.next) == 0);
    return flags;
}

// Names each ended by a NUL, nothing else: anything left over fails.
inline std::vector<std::wstring> SplitNames(const std::vector<wchar_t>& buffer)
{
    std::vector<std::wstring> names;
    std::wstring name;
    for (wchar_t c : buffer) {
        if (c == L'\0') {
            CHECK_FALSE(name.empty());
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    CHECK(name.empty());
    return names;
}

template <class Fetch>
std::vector<std::wstring> FetchList(Fetch fetch)
{
    std::uint32_t size = 0;
    std::uint32_t scratch = 0;
    const std::uint32_t asked = fetch(&scratch, &size);
    if (asked == 0) {
        CHECK(size == 0);
        return {};
    }
    REQUIRE(asked == 234);
    REQUIRE(size % 2 == 0);
    std::vector<wchar_t> buffer(size / 2);
    REQUIRE(fetch(buffer.data(), &size) == 0);
    CHECK(size == buffer.size() * 2);
    return SplitNames(buffer);
}

inline std::vector<std::wstring> VolumeList(std::uint32_t currentSession)
{
    return FetchList([&](void* buffer, std::uint32_t* size) {
        // The size query passes no buffer at all.
        return FbwfGetVolumeList(currentSession, *size ? buffer : nullptr, size);
    });
}

inline std::vector<std::wstring> ExclusionList(const wchar_t* volume, std::uint32_t currentSession)
{
    return FetchList(
        [&](void* buffer, std::uint32_t* size) { return FbwfGetExclusionList(volume, currentSession, buffer, size); });
}

struct Record {
    std::uint32_t cacheSize;
    std::uint32_t openHandles;
    std::wstring name;
    bool operator==(const Record& other) const
    {
        return cacheSize == other.cacheSize && openHandles == other.openHandles && name == other.name;
    }
};

inline Record DecodeRecord(const std::vector<std::uint8_t>& bytes, std::uint32_t size)
{
    REQUIRE(size >= 12);
    const auto* detail = reinterpret_cast<const FilterCacheDetail*>(bytes.data());
    REQUIRE(12 + detail->fileNameLength == size);
    return {detail->cacheSize, detail->openHandleCount,
            std::wstring(detail->fileName, detail->fileName + detail->fileNameLength / 2)};
}

// One record: size query, then the fetch into a buffer two bytes larger.
template <class Find>
std::uint32_t FindRecord(Find find, std::vector<Record>& records)
{
    std::uint32_t size = 0;
    std::uint8_t scratch[16] = {};
    const std::uint32_t asked = find(reinterpret_cast<FilterCacheDetail*>(scratch), &size);
    if (asked != 234)
        return asked;
    std::vector<std::uint8_t> buffer(size + 2);
    const std::uint32_t fetched = find(reinterpret_cast<FilterCacheDetail*>(buffer.data()), &size);
    if (fetched == 0)
        records.push_back(DecodeRecord(buffer, size));
    return fetched;
}

// Every cached file of a volume, as the find functions enumerate them.
inline std::vector<Record> CachedRecords(const wchar_t* volume)
{
    std::vector<Record> records;
    std::uint32_t found = FindRecord(
        [&](FilterCacheDetail* record, std::uint32_t* size) { return FbwfFindFirst(volume, record, size); }, records);
    if (found == 0) {
        while ((found = FindRecord(FbwfFindNext, records)) == 0) {
        }
        CHECK(found == 18);
    } else {
        CHECK(found == 2);
    }
    FbwfFindClose();
    return records;
}

inline FilterMemoryUsage MemoryUsage()
{
    FilterMemoryUsage usage{};
    REQUIRE(FbwfGetMemoryUsage(&usage) == 0);
    return usage;
}

inline std::wstring StatePath()
{
    wchar_t path[MAX_PATH * 2];
    std::uint32_t characters = MAX_PATH * 2;
    REQUIRE(FbwfSim_GetStatePath(path, &characters) == 0);
    return path;
}

} // namespace simtest
