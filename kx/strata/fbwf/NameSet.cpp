/*
 * Collects names cheaply and orders them lazily. insert appends the text and a NUL to names, the
 * locale sort key (when Build succeeds) to keys, and an Item of offsets to the item array, then
 * marks the set unsettled. Settle, run by size, begin and end, sorts the items once with Compare,
 * breaking ties by insertion sequence. It then drops all but the first of each run of equal items.
 * SplitMultiString feeds each name of a NUL-separated buffer to insert.
 */
#include "kx/strata/fbwf/NameSet.h"

#include <algorithm>

#include "kx/orka/SafeInteger.h"
#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

namespace kx::strata::fbwf {

void NameSet::insert(const wchar_t* first, const wchar_t* last)
{
    const std::uint32_t length = static_cast<std::uint32_t>(last - first);
    // Offsets, not pointers, are stored because later appends may move both blocks; keyLength
    // starts at 0, so a name whose key can't be built is compared as text.
    Item item{names.Length(), length, keys.Length(), 0, inserted};
    if (key.Build(first, last)) {
        keys.Append(reinterpret_cast<const char*>(key.Bytes()), key.Length());
        item.keyLength = key.Length();
    }
    const wchar_t terminator = L'\0';
    // The NUL after each name is what lets Name::CStr return the text in place.
    names.Append(first, length).Append(&terminator, 1);
    Append(item);
    ++inserted;
}

void NameSet::Append(const Item& item)
{
    if (count == room) {
        using orka::SafeInteger;
        // Growth from 0 gives 16 items, then 48, then 112.
        const std::uint32_t grown = (SafeInteger(room) * SafeInteger(2) + SafeInteger(16)).Value();
        const std::uint32_t bytes = (SafeInteger(grown) * SafeInteger(sizeof(Item))).Value();
        Item* const block = static_cast<Item*>(orka::TaskRealloc(items, bytes));
        // items keeps the old block until the new one exists, so a failed growth leaves the set as
        // it was.
        if (!block)
            throw orka::BadAllocation();
        items = block;
        room = grown;
    }
    items[count++] = item;
    settled = false;
}

// Out of line: every helper of the sort calls it, and the library stays small.
[[gnu::noinline]] std::int32_t NameSet::Compare(const Item& a, const Item& b) const noexcept
{
    const unsigned char* const keyBytes = reinterpret_cast<const unsigned char*>(keys.Begin());
    const wchar_t* const aName = names.Begin() + a.name;
    const wchar_t* const bName = names.Begin() + b.name;
    const std::int32_t order =
        a.keyLength && b.keyLength
            ? orka::osdep::CompareSortKeys(keyBytes + a.key, a.keyLength, keyBytes + b.key, b.keyLength)
            : orka::osdep::CompareTextNoCase(aName, aName + a.length, bName, bName + b.length);
    return order ? order : orka::osdep::CompareTextOrdinalNoCase(aName, aName + a.length, bName, bName + b.length);
}

void NameSet::Settle() const
{
    if (settled)
        return;
    // Equal names stay in the order they came, so the first spelling leads.
    std::sort(items, items + count, [this](const Item& a, const Item& b) {
        const std::int32_t order = Compare(a, b);
        // std::sort is not stable, so sequence decides ties: inserting Foo then FOO sorts them
        // Foo, FOO, and unique keeps Foo.
        return order ? order < 0 : a.sequence < b.sequence;
    });
    count = static_cast<std::uint32_t>(
        std::unique(items, items + count, [this](const Item& a, const Item& b) { return Compare(a, b) == 0; }) - items);
    settled = true;
}

void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names)
{
    if (!first || first > last)
        return;
    const wchar_t* const end = last + 1;
    const wchar_t* start = first;
    while (start < end && *start == L'\0')
        ++start;
    for (const wchar_t* cur = start; cur < end;) {
        if (*cur != L'\0') {
            ++cur;
            continue;
        }
        // start is never a NUL here, so each name has at least one character: a, NUL, NUL, b, NUL
        // gives a and b.
        names.insert(start, cur);
        start = cur;
        while (start < end && *start == L'\0')
            ++start;
        cur = start;
    }
}

} // namespace kx::strata::fbwf
