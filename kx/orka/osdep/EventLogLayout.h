#pragma once
// The byte layout of the internal event log: an HTML page of fixed size with
// three counters in comments at its start, a header, `capacity` rows of equal
// length and a footer. Every field has a fixed width, so an entry is written
// in place and no entry ever moves another.
#include <cstdint>

namespace kx::orka::osdep::eventlog {

inline constexpr std::uint32_t kMaxCapacity = 99999;
inline constexpr std::uint32_t kCounterBytes = 18;
inline constexpr std::uint32_t kCountersBytes = 3 * kCounterBytes;
inline constexpr std::uint32_t kHeaderBytes = 564;
inline constexpr std::uint32_t kRowBytes = 685;
inline constexpr std::uint32_t kFooterBytes = 25;
inline constexpr std::uint32_t kOpeningBytes = 42;
inline constexpr std::uint32_t kFirstRowOffset = kCountersBytes + kHeaderBytes;

extern const char kHeader[kHeaderBytes + 1];
extern const char kFooter[kFooterBytes + 1];
extern const char kPlainOpening[kOpeningBytes + 1];
extern const char kNewestOpening[kOpeningBytes + 1];

// The byte every writer of a log locks while it works on the file: past the
// largest log, so that a reader of the page is never held up by the lock.
inline constexpr std::uint64_t kLockOffset = 0x40000000;
static_assert(kLockOffset > kFirstRowOffset + std::uint64_t(kRowBytes) * kMaxCapacity + kFooterBytes);

// Row i (1-based) starts at the same place whatever the capacity.
constexpr std::uint32_t RowOffset(std::uint32_t row)
{
    return kFirstRowOffset + kRowBytes * (row - 1);
}
constexpr std::uint32_t FileBytes(std::uint32_t capacity)
{
    return kFirstRowOffset + kRowBytes * capacity + kFooterBytes;
}

// A number in decimal, a minus sign first when negative: the text in
// `text`, NUL-terminated, that the result points to.
inline constexpr std::uint32_t kDecimalRoom = 21;
const char* FormatDecimal(std::int64_t value, char (&text)[kDecimalRoom]);

// "<!--" + the value left-aligned in ten characters + "-->\n".
void FormatCounter(std::uint32_t value, char* counter);
// Only a counter as FormatCounter writes it is read; false for anything else.
bool ParseCounter(const char* counter, std::uint32_t& value);

enum class RowOpening { Plain, Newest };

// A row with every field blank.
void MakeBlankRow(char* row, RowOpening opening);
void SetOpening(char* row, RowOpening opening);
// A row is sound when its fixed texts stand at their places.
bool IsSoundRow(const char* row, RowOpening& opening);

// The fields of a row. Texts are HTML-escaped, cut at the field's width
// between whole characters or escapes, and padded with blanks.
enum class Field { Time, Priority, Module, Line, Description };
void SetField(char* row, Field field, const char* text);

// Where a field lies in a row, and its width; readers of the log find the
// fields here.
struct FieldPlace {
    std::uint32_t offset;
    std::uint32_t width;
};
FieldPlace PlaceOf(Field field);

} // namespace kx::orka::osdep::eventlog
