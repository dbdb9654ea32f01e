#pragma once
// The files held in the write filter's overlay cache.
#include <cstddef>
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/strata/fbwf/HostHandles.h"

namespace kx::strata::fbwf {

// A volume of the listing, shared by all its entries: its ANSI text is made
// when it is first written to the host, once for every entry.
class ListedVolume {
public:
    explicit ListedVolume(const orka::TaskWString& name) : name(name) {}
    const orka::TaskWString& Name() const noexcept { return name; }
    const orka::TaskString& AnsiName() const;

private:
    orka::TaskWString name;
    mutable orka::TaskString ansiName;
    mutable bool converted = false;
};

// The same bytes as writing the volume's UTF-16 name.
void WriteHostString(const ListedVolume& volume, HostStrHandle* variable);

// A file name of the listing, kept in the list's name blocks.
struct ListedName {
    const wchar_t* text;
    std::uint32_t length;
};

// The same bytes as writing a TaskWString of the name.
void WriteHostString(const ListedName& name, HostStrHandle* variable);

struct CacheEntry {
    const ListedVolume& volume;
    ListedName fileName;
    std::uint64_t cacheSize;
    std::uint64_t openHandleCount;
};

// Cached files in the order they were appended, in one array of the task
// allocator. The entries own nothing: their volumes and file names stay in
// blocks of the list that never move, so that growing copies plain bytes and
// a listing of n files takes a few allocations, not n.
class CacheEntryList {
public:
    CacheEntryList() noexcept = default;
    CacheEntryList(CacheEntryList&& other) noexcept;
    CacheEntryList(const CacheEntryList&) = delete;
    CacheEntryList& operator=(const CacheEntryList&) = delete;
    ~CacheEntryList();

    bool empty() const noexcept { return count == 0; }
    std::size_t size() const noexcept { return count; }
    std::size_t capacity() const noexcept { return room; }
    const CacheEntry& operator[](std::size_t i) const noexcept { return entries[i]; }
    const CacheEntry* begin() const noexcept { return entries; }
    const CacheEntry* end() const noexcept { return entries + count; }

    const ListedVolume& AddVolume(const orka::TaskWString& name);
    // Builds the entry in place, with a copy of the name.
    void Append(const ListedVolume& volume, const wchar_t* fileName, std::uint32_t length, std::uint64_t cacheSize,
                std::uint64_t openHandleCount);

    // The capacity that follows a full one: 2 * capacity + 1 entries; an
    // overflow of it or of its bytes is OutOfRange.
    static std::uint32_t GrownCapacity(std::uint32_t capacity);

private:
    struct VolumeNode;
    struct NameBlock;
    void Grow();
    ListedName StoreName(const wchar_t* text, std::uint32_t length);

    CacheEntry* entries = nullptr;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
    VolumeNode* volumes = nullptr;
    NameBlock* names = nullptr;
};

// Appends the cached files of one volume, in the filter's order. The
// enumeration is closed exactly once, however this ends.
void CollectCacheEntries(CacheEntryList& entries, const orka::TaskWString& volume);

} // namespace kx::strata::fbwf
