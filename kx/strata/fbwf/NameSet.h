#pragma once
// Names sorted case-insensitively in the user's locale; names that differ only
// in case are one entry, spelled as first inserted.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>

#include "kx/orka/TaskMemory.h"
#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/SortKeyNoCase.h"

namespace kx::strata::fbwf {

// The order is the locale's case-insensitive one (CompareTextNoCase), taken
// from one sort key per name. Names it calls equal that differ beyond case,
// by a character it ignores or weighs like others, are still two names, as
// they are to the file system: such names follow the order of their
// upper-case code units.
class NameSet {
    // A name, and its sort key when it has one.
    struct NameView {
        const wchar_t* begin;
        const wchar_t* end;
        const unsigned char* key; // null: compared by the comparison itself
        std::uint32_t keyLength;
    };
    struct Entry {
        explicit Entry(const NameView& view);
        NameView View() const noexcept;

        orka::TaskWString name;
        orka::TaskBlock<unsigned char> key;
        std::uint32_t keyLength;
    };
    struct Order {
        using is_transparent = void;
        bool operator()(const NameView& a, const NameView& b) const noexcept;
        bool operator()(const Entry& a, const Entry& b) const noexcept { return (*this)(a.View(), b.View()); }
        bool operator()(const Entry& a, const NameView& b) const noexcept { return (*this)(a.View(), b); }
        bool operator()(const NameView& a, const Entry& b) const noexcept { return (*this)(a, b.View()); }
    };
    using Entries = std::set<Entry, Order>;

public:
    // Walks the names in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = orka::TaskWString;
        using difference_type = std::ptrdiff_t;
        using pointer = const orka::TaskWString*;
        using reference = const orka::TaskWString&;

        explicit const_iterator(Entries::const_iterator at) : at(at) {}
        reference operator*() const noexcept { return at->name; }
        pointer operator->() const noexcept { return &at->name; }
        const_iterator& operator++() noexcept
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator& other) const noexcept { return at == other.at; }
        bool operator!=(const const_iterator& other) const noexcept { return at != other.at; }

    private:
        Entries::const_iterator at;
    };

    // False when the set holds the name already, in whatever case.
    bool insert(const wchar_t* first, const wchar_t* last);
    bool insert(const orka::TaskWString& name) { return insert(name.Begin(), name.End()); }

    bool empty() const noexcept { return entries.empty(); }
    std::size_t size() const noexcept { return entries.size(); }
    const_iterator begin() const noexcept { return const_iterator(entries.begin()); }
    const_iterator end() const noexcept { return const_iterator(entries.end()); }

private:
    Entries entries;
    orka::osdep::SortKeyNoCase keys; // the key of the name being inserted
};

// Splits a list of NUL-terminated names (characters first to last, inclusive)
// into the set. Runs of NULs give no empty names; an unterminated tail is no
// name.
void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names);

} // namespace kx::strata::fbwf
