/*
 * Classifies, joins and splits backslash-separated UTF-16 paths, and creates directory chains.
 * CreateDirectoryPath keeps the part up to the last backslash and asks FirstLevelStart where the
 * creatable levels begin. It then makes each longer prefix through CreateOneDirectory, skipping
 * those that already exist. Failures throw exceptions tagged with this file's source name.
 */
#include "kx/orka/osdep/path.h"

#include <windows.h>

#include <cerrno>
#include <cwctype>
#include <direct.h>

#include "kx/orka/exception/Exceptions.h"

namespace kx::orka::osdep {

namespace {

constexpr const char* kSource = "kx\\orka\\osdep\\path";
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

template <std::size_t N>
constexpr std::uint32_t LengthOf(const wchar_t (&)[N])
{
    // N counts the terminating NUL, so the two prefixes measure 4 and 8.
    return N - 1;
}

bool IsLetter(wchar_t c)
{
    return std::iswalpha(static_cast<wint_t>(c)) != 0;
}

// Length of a leading "X:" or "XY:" drive, or 0.
std::uint32_t DrivePrefixLength(const TaskWString& path)
{
    const std::uint32_t n = path.Length();
    // "C:\x" gives 2 and "AB:\x" gives 3, with letters as iswalpha judges them.
    if (n >= 2 && IsLetter(path[0]) && path[1] == L':')
        return 2;
    if (n >= 3 && IsLetter(path[0]) && IsLetter(path[1]) && path[2] == L':')
        return 3;
    return 0;
}

bool EndsWith(const TaskWString& text, wchar_t unit)
{
    return !text.Empty() && text[text.Length() - 1] == unit;
}

bool IsExistingDirectory(const TaskWString& path)
{
    const DWORD attributes = GetFileAttributesW(path.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the path begins with an upper-case ASCII prefix, its letters in
// either case.
bool StartsWithNoCase(const TaskWString& path, const wchar_t* prefix)
{
    for (std::uint32_t i = 0; prefix[i] != L'\0'; ++i) {
        const wchar_t c = i < path.Length() ? path[i] : L'\0';
        if ((c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c) != prefix[i])
            return false;
    }
    return true;
}

// Just past the backslash that ends the server name starting at `server`.
std::uint32_t PastServerName(const TaskWString& path, std::uint32_t server)
{
    const std::int32_t serverEnd = path.Find(L'\\', server);
    // A server name with nothing after it, such as "\\srv", is refused.
    if (serverEnd < 0)
        throw exception::WithLocation(exception::InvalidArgument(), kSource, 775);
    return static_cast<std::uint32_t>(serverEnd) + 1;
}

// Where the directory levels of an absolute path begin: after the drive
// root, the \\?\ prefix, the server name or, in the long UNC form, the
// share, none of which can be created.
std::uint32_t FirstLevelStart(const TaskWString& path)
{
    // For "\\?\UNC\srv\share\a\" the levels begin at "a". A path that ends at the share gives its
    // own length, so nothing is made.
    if (StartsWithNoCase(path, kLongUncPrefix)) {
        const std::uint32_t share = PastServerName(path, LengthOf(kLongUncPrefix));
        const std::int32_t shareEnd = path.Find(L'\\', share);
        return shareEnd < 0 ? path.Length() : static_cast<std::uint32_t>(shareEnd) + 1;
    }
    if (StartsWithNoCase(path, kLongPrefix)) {
        const TaskWString rest = path.Substr(LengthOf(kLongPrefix));
        const std::uint32_t drive = DrivePrefixLength(rest);
        // "\\?\C:\a\" gives 4 + 3 = 7, the index of "a".
        const bool driveRoot = drive != 0 && rest.Length() > drive && rest[drive] == L'\\';
        return LengthOf(kLongPrefix) + (driveRoot ? drive + 1 : 0);
    }
    if (path.Length() >= 2 && path[0] == L'\\' && path[1] == L'\\')
        return PastServerName(path, 2);
    // Only a drive root arrives here, since CreateDirectoryPath demands an absolute path: "C:\a\"
    // gives 3, the index of "a".
    return DrivePrefixLength(path) + 1;
}

} // namespace

bool IsAbsolutePath(const TaskWString& path)
{
    if (path.Length() >= 2 && path[0] == L'\\' && path[1] == L'\\')
        return true;
    const std::uint32_t drive = DrivePrefixLength(path);
    return drive != 0 && path.Length() > drive && path[drive] == L'\\';
}

TaskWString CombinePath(const TaskWString& base, const TaskWString& relative)
{
    // "C:\x" and "y" give "C:\x\y"; an absolute second part replaces the base.
    if (base.Empty() || IsAbsolutePath(relative))
        return relative;
    if (EndsWith(base, L'\\'))
        return base + relative;
    return base + TaskWString(L"\\") + relative;
}

TaskWString GetFileName(const TaskWString& path)
{
    // A bare drive gives empty; with no backslash, the whole path is the name.
    if (DrivePrefixLength(path) == path.Length())
        return TaskWString();
    const std::int32_t slash = path.FindLast(L"\\", 1);
    return slash < 0 ? path : path.Substr(static_cast<std::uint32_t>(slash) + 1);
}

void CreateDirectoryPath(const TaskWString& path)
{
    if (!IsAbsolutePath(path))
        throw exception::WithLocation(exception::InvalidArgument(), kSource, 728);
    const std::int32_t lastSlash = path.FindLast(L"\\", 1);
    // The part after the last backslash is never made: "C:\a\b\f.txt" makes "C:\a", then "C:\a\b".
    const TaskWString directory = path.Substr(0, lastSlash < 0 ? 0 : static_cast<std::uint32_t>(lastSlash) + 1);
    if (directory.Empty())
        throw exception::WithLocation(exception::InvalidArgument(), kSource, 755);

    const std::uint32_t start = FirstLevelStart(directory);
    for (std::int32_t slash = directory.Find(L'\\', start); slash >= 0;
         slash = directory.Find(L'\\', static_cast<std::uint32_t>(slash) + 1)) {
        const TaskWString level = directory.Substr(0, static_cast<std::uint32_t>(slash));
        // A level ending in a dot, such as "..", is refused, though shallower levels may already
        // exist by then.
        if (EndsWith(level, L'.'))
            throw exception::WithLocation(exception::InvalidArgument(), kSource, 809);
        if (IsAbsolutePath(level) && IsExistingDirectory(level))
            continue;
        try {
            CreateOneDirectory(level);
        } catch (const exception::ObjectAlreadyExists&) {
            // Another process made it between the look and the make: the
            // levels below it are still ours to make.
            if (!IsAbsolutePath(level) || !IsExistingDirectory(level))
                throw;
        }
    }
}

void CreateOneDirectory(const TaskWString& path)
{
    if (_wmkdir(path.CStr()) == 0)
        return;
    // EEXIST stays distinct so that CreateDirectoryPath can accept a level made meanwhile. A
    // missing parent and every other failure become AccessDenied naming the path.
    switch (errno) {
    case EEXIST: throw exception::WithLocation(exception::ObjectAlreadyExists(), kSource, 608);
    case ENOENT: throw exception::WithLocation(exception::AccessDenied(path), kSource, 610);
    default: throw exception::WithLocation(exception::AccessDenied(path), kSource, 617);
    }
}

TaskWString GetTempPath()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    // GetTempPathW returns the size it needs when the buffer is too short, so MAX_PATH or more
    // means nothing usable was written.
    if (length == 0 || length >= MAX_PATH)
        return TaskWString();
    return TaskWString(buffer, buffer + length);
}

} // namespace kx::orka::osdep
