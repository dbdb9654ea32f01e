/*
 * Reads a whole input file, or standard input, as UTF-8 bytes. ReadInputFile refuses device names,
 * folders, files not on a disk and files over kMaxInputBytes before reading. Both entry points go
 * through ReadAll, which applies the same limit while reading. They then go through AsUtf8, which
 * strips a UTF-8 byte-order mark, converts UTF-16 that has a mark, and refuses what looks like
 * UTF-16 without one. Failures are usage errors that name the input.
 */
#include "fbwfctl/input/InputFile.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "common/Megabyte.h"
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/model/ArgumentText.h"

namespace fbwfctl {

namespace {

[[noreturn]] void ThrowUnreadable(const std::wstring& usage, const std::wstring& what, DWORD error)
{
    ThrowUsage(usage, L"cannot read " + what + L": " + SystemErrorText(error) + L".");
}

[[noreturn]] void ThrowTooLarge(const std::wstring& usage, const std::wstring& what)
{
    ThrowUsage(usage, what + L" is larger than " + std::to_wstring(kMaxInputBytes / kx::common::kMegabyte) +
                          L" MB, more than any input of fbwfctl: is it the right file?");
}

std::string ReadAll(const std::wstring& usage, HANDLE file, const std::wstring& what)
{
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // A zero-byte read is the end of input. The limit is checked before appending, so the text
    // never grows past kMaxInputBytes.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        if (got == 0)
            return bytes;
        if (bytes.size() + got > kMaxInputBytes)
            ThrowTooLarge(usage, what);
        bytes.append(buffer, got);
    }
    // A pipe ends so once the program writing into it has closed it.
    const DWORD error = GetLastError();
    // Any other failure is an error, while a broken pipe returns what was read.
    if (error != ERROR_BROKEN_PIPE)
        ThrowUnreadable(usage, what, error);
    return bytes;
}

// CON, NUL, COM1 and the like name a device in every folder, with any
// extension: reading one may wait for ever.
bool IsDeviceName(const std::wstring& path)
{
    // Only the last component counts, after a slash, backslash or drive colon. For example,
    // "D:\lists\Com3.log" gives COM3 and is refused, while COM0 and COM10 are not devices.
    const std::size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    name = name.substr(0, name.find(L'.'));
    // Spaces before the extension are dropped, so "NUL .txt" still names the device.
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return static_cast<wchar_t>(towupper(c)); });
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" || name == L"CONOUT$")
        return true;
    return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
           name[3] >= L'1' && name[3] <= L'9';
}

std::string Utf16ToUtf8(const std::string& bytes, std::size_t start, bool bigEndian)
{
    std::wstring text;
    text.reserve((bytes.size() - start) / 2);
    // A trailing odd byte would be ignored, but AsUtf8 refuses odd lengths before calling this.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // In big-endian text the first byte of each pair is the high one.
        text += static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return ToUtf8(text);
}

// Text without a byte-order mark in which a NUL is every other byte is
// UTF-16; a stray NUL in UTF-8 text is left to the reader, which names its
// line.
const wchar_t* LikelyUtf16(const std::string& bytes)
{
    // Only the first 4096 bytes are sampled. NULs in at least a quarter of them, mostly at odd
    // offsets, mean little-endian, where ASCII characters have their zero high byte second. For
    // example, "a\0b\0" has odd 2 and sample 4, so 8 is at least 4 and it is named little-endian.
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 4096);
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < sample; ++i)
        if (bytes[i] == '\0')
            ++(i % 2 == 0 ? even : odd);
    if (odd * 4 >= sample && odd > even)
        return L"UTF-16 little-endian";
    if (even * 4 >= sample && even > odd)
        return L"UTF-16 big-endian";
    return nullptr;
}

std::string AsUtf8(const std::wstring& usage, const std::string& bytes, const std::wstring& what)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        if (bytes.size() % 2 != 0)
            ThrowUsage(usage, what + L" is UTF-16 text cut short: it has an odd number of bytes.");
        // A first byte of FE means the FE FF big-endian mark. The two mark bytes are skipped
        // either way.
        return Utf16ToUtf8(bytes, 2, bytes[0] == '\xFE');
    }
    if (const wchar_t* encoding = LikelyUtf16(bytes))
        ThrowUsage(usage, what + L" looks like " + encoding +
                              L" text without a byte-order mark: save it as UTF-8, or as UTF-16 with a mark.");
    return bytes;
}

} // namespace

std::string ReadInputFile(const std::wstring& usage, const std::wstring& path)
{
    const std::wstring what = L"\"" + path + L"\"";
    if (IsDeviceName(path))
        ThrowUsage(usage, what + L" names a device, not a file.");
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowUsage(usage, what + L" is a folder, not a file.");
    const HANDLE opened =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        ThrowUnreadable(usage, what, GetLastError());
    // The handle is owned from here on, so each throw below closes it.
    const std::unique_ptr<void, decltype(&CloseHandle)> file(opened, CloseHandle);
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        ThrowUsage(usage, what + L" is not a file on a disk.");
    LARGE_INTEGER size;
    // An oversized file fails here without being read. If the size query fails, ReadAll's own
    // limit still applies.
    if (GetFileSizeEx(file.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > kMaxInputBytes)
        ThrowTooLarge(usage, what);
    return AsUtf8(usage, ReadAll(usage, file.get(), what), what);
}

std::string ReadStandardInput(const std::wstring& usage)
{
    // Standard input gets no device or size check beforehand; only ReadAll's limit holds.
    return AsUtf8(usage, ReadAll(usage, GetStdHandle(STD_INPUT_HANDLE), L"standard input"), L"standard input");
}

} // namespace fbwfctl
