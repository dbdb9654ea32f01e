/*
 * Keeps each string as three pointers into one task-allocator block: the text runs from first to
 * last, a NUL always sits at last, and the block has room for the capacity plus that NUL. Every
 * constructor and every change ends by moving last and rewriting the terminator, so CStr stays
 * terminated. Appending grows the block through Reserve, which tries double the needed room before
 * exactly the needed room, while Assign sizes the block to the new text. Text that lies inside the
 * string's own block is copied or re-based before the block can move.
 */
#pragma once
// The library's own text strings on task-allocator memory: always
// NUL-terminated, never shared, able to hold embedded NULs. TaskString holds
// ANSI code-page text, TaskWString UTF-16. A string moved from owns no block:
// it may only be assigned to or destroyed.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <utility>

#include "kx/orka/SafeInteger.h"
#include "kx/orka/TaskMemory.h"

namespace kx::orka {

template <class C>
class BasicTaskString {
public:
    // Even an empty string owns a block: a capacity of 0 still allocates one unit for the
    // terminator.
    BasicTaskString() { Allocate(0); }
    BasicTaskString(const C* text) // NOLINT: texts convert implicitly, as literals do
    {
        // A null pointer gives an empty string instead of being measured.
        const std::uint32_t n = text ? LengthOf(text) : 0;
        Allocate(n);
        CopyIn(text, n);
    }
    BasicTaskString(const C* first, const C* last)
    {
        // Assumes first <= last; the pointer difference becomes the unit count.
        const std::uint32_t n = static_cast<std::uint32_t>(last - first);
        Allocate(n);
        CopyIn(first, n);
    }
    BasicTaskString(std::uint32_t count, C unit)
    {
        Allocate(count);
        for (std::uint32_t i = 0; i < count; ++i)
            first[i] = unit;
        SetLength(count);
    }
    BasicTaskString(const BasicTaskString& other) : BasicTaskString(other.first, other.last) {}
    BasicTaskString(BasicTaskString&& other) noexcept
        : first(other.first), last(other.last), capacityEnd(other.capacityEnd)
    {
        other.first = other.last = other.capacityEnd = nullptr;
    }
    BasicTaskString& operator=(const BasicTaskString& other)
    {
        Assign(other.first, other.Length());
        return *this;
    }
    // Swapping hands this string's old block to the source, whose destructor frees it.
    BasicTaskString& operator=(BasicTaskString&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~BasicTaskString() { TaskFree(first); }

    void Swap(BasicTaskString& other) noexcept
    {
        std::swap(first, other.first);
        std::swap(last, other.last);
        std::swap(capacityEnd, other.capacityEnd);
    }

    std::uint32_t Length() const noexcept { return static_cast<std::uint32_t>(last - first); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(capacityEnd - first); }
    bool Empty() const noexcept { return first == last; }
    const C* Begin() const noexcept { return first; }
    const C* End() const noexcept { return last; }
    C* Data() noexcept { return first; }
    const C* CStr() const noexcept { return first; }
    C operator[](std::uint32_t i) const noexcept { return first[i]; }

    void Assign(const C* text, std::uint32_t n)
    {
        if (text == first)
            return;
        // Text inside this block would be overwritten or moved by the reallocation, so it is first
        // copied into a separate string and assigned from there.
        if (Overlaps(text)) {
            BasicTaskString copy(text, text + n);
            Assign(copy.first, n);
            return;
        }
        // The block is resized to exactly n when there is none, when n does not fit, or when more
        // than half of it would sit unused: assigning 3 units to a capacity of 10 shrinks it to 3,
        // while 6 units keep the 10.
        if (!first || n > Capacity() || 2ull * n < Capacity())
            Reallocate(n, n);
        std::memcpy(first, text, n * sizeof(C));
        SetLength(n);
    }

    BasicTaskString& Append(const C* text, std::uint32_t n)
    {
        // Own text is remembered as an offset because Reserve may move the block; the pointer is
        // rebuilt from the new first afterwards.
        const bool own = Overlaps(text);
        const std::ptrdiff_t offset = own ? text - first : 0;
        Reserve(n);
        if (own)
            text = first + offset;
        // memmove, since the source may lie in the same block as the destination.
        std::memmove(last, text, n * sizeof(C));
        SetLength(Length() + n);
        return *this;
    }
    BasicTaskString& Append(const BasicTaskString& other) { return Append(other.first, other.Length()); }
    BasicTaskString& Append(const C* text) { return Append(text, text ? LengthOf(text) : 0); }
    BasicTaskString& Append(std::uint32_t count, C unit)
    {
        Reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            last[i] = unit;
        SetLength(Length() + count);
        return *this;
    }

    // Index of the first `unit` at or after `pos`, or -1.
    std::int32_t Find(C unit, std::uint32_t pos = 0) const noexcept
    {
        // A pos at or past the end finds nothing.
        for (std::uint32_t i = pos; i < Length(); ++i)
            if (first[i] == unit)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // Index of the last occurrence of `text` starting at or before `pos`, or -1.
    std::int32_t FindLast(const C* text, std::uint32_t n, std::uint32_t pos = 0xFFFFFFFFu) const noexcept
    {
        const std::uint32_t length = Length();
        if (n > length)
            return -1;
        // The search starts where a match can last begin, the smaller of pos and length - n, and
        // walks down; the test at zero keeps the unsigned index from wrapping. With length 10 and
        // n 3 the first candidate is 7.
        std::uint32_t i = pos < length - n ? pos : length - n;
        for (;; --i) {
            if (std::memcmp(first + i, text, n * sizeof(C)) == 0)
                return static_cast<std::int32_t>(i);
            if (i == 0)
                return -1;
        }
    }

    BasicTaskString Substr(std::uint32_t pos, std::uint32_t count = 0xFFFFFFFFu) const
    {
        const std::uint32_t length = Length();
        // Out-of-range pos and count are clamped, not rejected: on a five-unit string Substr(3)
        // yields the last two units and Substr(9) an empty string.
        if (pos > length)
            pos = length;
        if (count > length - pos)
            count = length - pos;
        return BasicTaskString(first + pos, first + pos + count);
    }

    friend BasicTaskString operator+(const BasicTaskString& a, const BasicTaskString& b)
    {
        // The result is allocated for exactly both lengths, their total formed through
        // SafeInteger, so no growth step runs.
        BasicTaskString sum(Exact, (SafeInteger(a.Length()) + SafeInteger(b.Length())).Value());
        std::memcpy(sum.first, a.first, a.Length() * sizeof(C));
        std::memcpy(sum.first + a.Length(), b.first, b.Length() * sizeof(C));
        sum.SetLength(a.Length() + b.Length());
        return sum;
    }
    friend bool operator==(const BasicTaskString& a, const BasicTaskString& b) noexcept
    {
        // Compares raw code units, so embedded NULs count.
        return a.Length() == b.Length() && std::memcmp(a.first, b.first, a.Length() * sizeof(C)) == 0;
    }
    friend bool operator!=(const BasicTaskString& a, const BasicTaskString& b) noexcept { return !(a == b); }

private:
    enum ExactTag { Exact };
    // The tag keeps this constructor, an empty string with a chosen capacity, apart from the
    // public (count, unit) one.
    BasicTaskString(ExactTag, std::uint32_t capacity) { Allocate(capacity); }

    static std::uint32_t LengthOf(const C* text) noexcept
    {
        if constexpr (sizeof(C) == 1)
            return static_cast<std::uint32_t>(std::strlen(text));
        else
            return static_cast<std::uint32_t>(std::wcslen(text));
    }
    // Bytes of a block for `units` code units plus the terminator.
    static std::uint32_t BlockBytes(std::uint32_t units)
    {
        // One unit more for the terminator, then bytes: wide units are counted as two bytes each,
        // so 5 wide units need 12 bytes.
        const SafeInteger withTerminator = SafeInteger(units) + SafeInteger(1);
        return sizeof(C) == 1 ? withTerminator.Value() : withTerminator.Doubled().Value();
    }
    // The range includes capacityEnd itself, the terminator's furthest slot.
    bool Overlaps(const C* text) const noexcept { return text >= first && text <= capacityEnd; }

    void Allocate(std::uint32_t capacity)
    {
        first = static_cast<C*>(TaskAlloc(BlockBytes(capacity)));
        capacityEnd = first + capacity;
        SetLength(0);
    }
    void CopyIn(const C* text, std::uint32_t n)
    {
        if (n)
            std::memcpy(first, text, n * sizeof(C));
        SetLength(n);
    }
    void SetLength(std::uint32_t n) noexcept
    {
        // Requires n <= capacity; the block always has one unit past capacityEnd for this NUL.
        last = first + n;
        *last = C(0);
    }
    // Resizes the block to `capacity` units; keeps `keep` units of the text.
    bool TryReallocate(std::uint32_t capacity, std::uint32_t keep) noexcept
    {
        std::uint32_t bytes;
        // A size too large for the byte count is reported as a failed reallocation, not thrown, so
        // Reserve can still fall back to a smaller request.
        try {
            bytes = BlockBytes(capacity);
        } catch (...) {
            return false;
        }
        C* block = static_cast<C*>(TaskRealloc(first, bytes));
        // On failure the old block and all three pointers stay as they were.
        if (!block)
            return false;
        first = block;
        capacityEnd = first + capacity;
        // Shrinking below the kept text cuts the text to the new capacity.
        last = first + (keep < capacity ? keep : capacity);
        *last = C(0);
        return true;
    }
    void Reallocate(std::uint32_t capacity, std::uint32_t keep)
    {
        if (!TryReallocate(capacity, keep))
            throw BadAllocation();
    }
    // Makes room for `more` units: double the required length, else exactly it.
    void Reserve(std::uint32_t more)
    {
        // Room is measured from last: a string of length 10 and capacity 12 takes 2 more units
        // without reallocating.
        if (static_cast<std::uint32_t>(capacityEnd - last) >= more)
            return;
        const std::uint32_t length = Length();
        const std::uint32_t required = (SafeInteger(length) + SafeInteger(more)).Value();
        bool grown = false;
        // Doubling is skipped when the required length has its top bit set, since the shift would
        // lose it; length 10 plus 5 more first tries a capacity of 30 and, if refused, exactly 15.
        if (!(required & 0x80000000u))
            grown = TryReallocate(required << 1, length);
        if (!grown)
            Reallocate(required, length);
    }

    // first is null only in a string moved from; otherwise first <= last <= capacityEnd.
    C* first = nullptr;
    C* last = nullptr;
    C* capacityEnd = nullptr;
};

using TaskString = BasicTaskString<char>;
using TaskWString = BasicTaskString<wchar_t>;

} // namespace kx::orka
