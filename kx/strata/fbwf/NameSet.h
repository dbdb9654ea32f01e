#pragma once
// Names sorted case-insensitively in the user's locale; names that differ only
// in case are one entry, spelled as first inserted.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "kx/orka/TaskMemory.h"
#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/SortKeyNoCase.h"

namespace kx::strata::fbwf {

// The order is the locale's case-insensitive one (CompareTextNoCase), taken
// from one sort key per name. Names it calls equal that differ beyond case,
// by a character it ignores or weighs like others, are still two names, as
// they are to the file system: such names follow the order of their
// upper-case code units.
//
// Names and keys are appended to two blocks and ordered once, when the set is
// first read: a list of n names takes a few allocations, not 3n, and the sort
// walks a compact array instead of a tree scattered over the heap.
class NameSet {
    // Where a name and its key lie in the blocks; keyLength 0: no key, the
    // name is compared by the comparison itself.
    struct Item {
        std::uint32_t name;
        std::uint32_t length;
        std::uint32_t key;
        std::uint32_t keyLength;
        std::uint32_t sequence; // insertion order: of equal names the first stays
    };

public:
    NameSet() = default;
    ~NameSet() { orka::TaskFree(items); }
    NameSet(const NameSet&) = delete;
    NameSet& operator=(const NameSet&) = delete;

    // A name of the set, NUL-terminated; valid while the set is unchanged.
    class Name {
    public:
        Name(const wchar_t* begin, std::uint32_t length) noexcept : begin(begin), length(length) {}
        const wchar_t* Begin() const noexcept { return begin; }
        const wchar_t* End() const noexcept { return begin + length; }
        const wchar_t* CStr() const noexcept { return begin; }
        std::uint32_t Length() const noexcept { return length; }
        operator orka::TaskWString() const { return orka::TaskWString(begin, begin + length); }

    private:
        const wchar_t* begin;
        std::uint32_t length;
    };

    // Walks the names in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Name;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Name;

        const_iterator(const Item* at, const wchar_t* names) noexcept : at(at), names(names) {}
        Name operator*() const noexcept { return Name(names + at->name, at->length); }
        const_iterator& operator++() noexcept
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator& other) const noexcept { return at == other.at; }
        bool operator!=(const const_iterator& other) const noexcept { return at != other.at; }

    private:
        const Item* at;
        const wchar_t* names;
    };

    // A name already in the set, in whatever case, leaves it as it was.
    void insert(const wchar_t* first, const wchar_t* last);
    void insert(const orka::TaskWString& name) { insert(name.Begin(), name.End()); }

    bool empty() const noexcept { return count == 0; }
    std::size_t size() const
    {
        Settle();
        return count;
    }
    const_iterator begin() const
    {
        Settle();
        return const_iterator(items, names.Begin());
    }
    const_iterator end() const
    {
        Settle();
        return const_iterator(items + count, names.Begin());
    }

private:
    void Append(const Item& item);
    // Orders the names inserted since the last read and folds equal ones.
    void Settle() const;
    // Negative, zero (one name) or positive.
    std::int32_t Compare(const Item& a, const Item& b) const noexcept;

    orka::TaskWString names; // each followed by its NUL
    orka::TaskString keys;
    mutable Item* items = nullptr; // of the task allocator
    mutable std::uint32_t count = 0;
    std::uint32_t room = 0;
    std::uint32_t inserted = 0;
    mutable bool settled = true;
    orka::osdep::SortKeyNoCase key; // the key of the name being inserted
};

// Splits a list of NUL-terminated names (characters first to last, inclusive)
// into the set. Runs of NULs give no empty names; an unterminated tail is no
// name.
void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names);

} // namespace kx::strata::fbwf
