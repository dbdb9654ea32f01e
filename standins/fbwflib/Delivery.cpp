/*
 * Turns the simulated filter's answers into byte strings and copies them into a caller's buffer.
 * Names and cache records are built with AppendText and AppendWords, then handed to Deliver, which
 * applies the size protocol. Scripted answers skip Deliver and answer with the sizes their scripts
 * report.
 */
#include "Delivery.h"

#include <algorithm>
#include <cstring>

#include "SimFailure.h"
#include "WriteFilter.h"

namespace fbwfsim {

namespace {

std::uint32_t ByteCount(std::size_t bytes)
{
    // Sizes are 32-bit in the interface, so a larger byte count throws SimFailure with
    // ERROR_ARITHMETIC_OVERFLOW instead of being truncated.
    if (bytes > UINT32_MAX)
        throw SimFailure(ERROR_ARITHMETIC_OVERFLOW);
    return static_cast<std::uint32_t>(bytes);
}

std::uint32_t Deliver(const std::string& bytes, void* buffer, std::uint32_t* size)
{
    if (!size)
        return result::kInvalidParameter;
    const std::uint32_t needed = ByteCount(bytes.size());
    // The size is checked before the buffer, so a null buffer with a short size is a size query
    // answered by kMoreData. A null buffer is kInvalidParameter only when the size is large
    // enough.
    if (*size < needed) {
        *size = needed;
        return result::kMoreData;
    }
    if (!buffer)
        return result::kInvalidParameter;
    std::memcpy(buffer, bytes.data(), needed);
    *size = needed;
    return result::kSuccess;
}

void AppendWords(std::string& bytes, std::initializer_list<std::uint32_t> words)
{
    // Each word is copied raw, in the machine's byte order.
    for (std::uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
}

void AppendText(std::string& bytes, const std::wstring& text)
{
    // Raw UTF-16 code units without a terminator; DeliverNames appends its NULs itself.
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

} // namespace

std::uint32_t DeliverNames(const std::vector<std::wstring>& names, void* buffer, std::uint32_t* size)
{
    if (!size)
        return result::kInvalidParameter;
    if (names.empty()) {
        *size = 0;
        return result::kSuccess;
    }
    std::string bytes;
    // Each name is followed by one NUL: {"C:", "D:"} gives 2+1+2+1 = 6 units, which is 12 bytes.
    for (const std::wstring& name : names) {
        AppendText(bytes, name);
        AppendText(bytes, std::wstring(1, L'\0'));
    }
    return Deliver(bytes, buffer, size);
}

std::uint32_t DeliverRecord(const CachedFile& file, void* buffer, std::uint32_t* size)
{
    std::string bytes;
    // The third word is the name's byte length. A path "C:\a" of 4 units gives 8, so the record is
    // 12 header bytes plus 8, 20 bytes in all.
    AppendWords(bytes, {file.size, file.openHandles, ByteCount(file.path.size() * sizeof(wchar_t))});
    AppendText(bytes, file.path);
    return Deliver(bytes, buffer, size);
}

std::uint32_t DeliverScriptedList(const BytesScript& list, void* buffer, std::uint32_t* size)
{
    if (!size)
        return result::kInvalidParameter;
    // Only a size of exactly 0 counts as a query; any nonzero size is a fetch, however it compares
    // with the reported size.
    if (*size == 0) {
        *size = list.reportedSize;
        return list.reportedSize == 0 ? result::kSuccess : result::kMoreData;
    }
    if (!buffer)
        return result::kInvalidParameter;
    // At most the script's own bytes are copied, so a size larger than the script leaves the rest
    // of the buffer untouched.
    std::memcpy(buffer, list.bytes.data(), std::min<std::size_t>(list.bytes.size(), *size));
    return result::kSuccess;
}

std::uint32_t DeliverScriptedRecord(const BytesScript& record, void* buffer, std::uint32_t* size)
{
    if (!size)
        return result::kInvalidParameter;
    // Unlike a list, a record answers kMoreData to a query even when its reported size is 0.
    if (*size == 0) {
        *size = record.reportedSize;
        return result::kMoreData;
    }
    if (!buffer)
        return result::kInvalidParameter;
    // The caller's buffer holds two bytes more than the size it passes.
    std::memcpy(buffer, record.bytes.data(), std::min<std::size_t>(record.bytes.size(), std::size_t(*size) + 2));
    return result::kSuccess;
}

} // namespace fbwfsim
