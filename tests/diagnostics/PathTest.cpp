/*
 * Tests the path helpers against tables of rows: which strings count as absolute, how a base and a
 * relative part combine, what file name a path has, and how CreateDirectoryPath makes each missing
 * level of a directory chain. Failure cases check the exception type and the file and location
 * stamped into it, so moving a throw in the path code changes the expected values here. Small
 * helpers turn a TaskWString into a std::wstring for comparison and probe the file system through
 * GetFileAttributesW.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#include "Catch.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/path.h"
#include "support/TestSupport.h"

using kx::orka::TaskWString;
using namespace kx::orka::osdep;
namespace ex = kx::orka::exception;

namespace {

// Copies the characters from Begin to End, so the result can be compared with wide literals and
// shown by CAPTURE.
std::wstring Text(const TaskWString& s)
{
    return std::wstring(s.Begin(), s.End());
}

// A missing path gives INVALID_FILE_ATTRIBUTES and so false; a readable path counts only if its
// directory bit is set.
bool IsDirectory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Any readable attributes count, whether for a file or a directory.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST_CASE("absolute paths are UNC paths or one or two letters, a colon and a backslash")
{
    // clang-format off
    const struct {
        const wchar_t* path;
        bool absolute;
    } rows[] = {
        {L"\\\\server\\share", true}, {L"C:\\x", true},  {L"AB:\\x", true}, {L"C:\\", true},
        {L"C:x", false},              {L"x\\y", false},  {L"\\x", false},   {L"", false},
        {L"1:\\x", false},            {L"ABC:\\x", false}, {L"C:", false},
    };
    // clang-format on
    for (const auto& row : rows) {
        // Passing a const wchar_t* to Text needs the implicit conversion to TaskWString.
        CAPTURE(Text(row.path));
        // The drive part must be one or two letters, so "ABC:\\x" and "1:\\x" fail. "C:" and "C:x"
        // lack the backslash that makes them absolute, and a single leading backslash is not
        // enough.
        CHECK(IsAbsolutePath(row.path) == row.absolute);
    }
}

TEST_CASE("combining and splitting paths")
{
    const struct {
        const wchar_t* base;
        const wchar_t* relative;
        const wchar_t* combined;
    } combinations[] = {
        {L"C:\\Data", L"x", L"C:\\Data\\x"},
        {L"C:\\Data\\", L"x", L"C:\\Data\\x"},
        {L"", L"x", L"x"},
        {L"C:\\Data", L"D:\\y", L"D:\\y"},
        {L"C:\\Data", L"\\\\s\\share", L"\\\\s\\share"},
        {L"rel", L"x\\y", L"rel\\x\\y"},
    };
    for (const auto& row : combinations) {
        CAPTURE(Text(row.base));
        CAPTURE(Text(row.relative));
        // An absolute relative part, drive or UNC, replaces the base. An empty base gives the
        // relative part alone, and a trailing backslash on the base is not doubled.
        CHECK(Text(CombinePath(row.base, row.relative)) == row.combined);
    }

    // clang-format off
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } names[] = {
        {L"C:", L""},          {L"AB:", L""},          {L"C:\\dir\\file.exe", L"file.exe"},
        {L"file.exe", L"file.exe"}, {L"C:\\dir\\", L""}, {L"C:file", L"C:file"}, {L"", L""},
    };
    // clang-format on
    for (const auto& row : names) {
        CAPTURE(Text(row.path));
        // The name follows the last backslash, or is the whole path when there is none. A bare
        // drive such as "C:" or "AB:" has no name, while "C:file" is kept whole.
        CHECK(Text(GetFileName(row.path)) == row.name);
    }
}

TEST_CASE("a directory chain is created up to the last backslash")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring root = scratch.Path();

    // The part after the last backslash is treated as a file name and is never created, as the
    // CHECK_FALSE below confirms.
    CreateDirectoryPath((root + L"\\a\\b\\c.html").c_str());
    CHECK(IsDirectory(root + L"\\a"));
    CHECK(IsDirectory(root + L"\\a\\b"));
    CHECK_FALSE(Exists(root + L"\\a\\b\\c.html"));

    // Existing levels are passed over; a trailing backslash keeps the last level.
    CreateDirectoryPath((root + L"\\a\\b\\d\\").c_str());
    CHECK(IsDirectory(root + L"\\a\\b\\d"));

    // The \\?\ form starts its chain below the drive root as well.
    CreateDirectoryPath((L"\\\\?\\" + root + L"\\long\\x.txt").c_str());
    CHECK(IsDirectory(root + L"\\long"));
}

TEST_CASE("directory chains that cannot be made fail with their own location")
{
    testsupport::ScratchDirectory scratch;
    const std::wstring root = scratch.Path();
    // A plain file, so that a later chain runs into a level that is not a directory.
    testsupport::WriteFileBytes(root + L"\\file", "x");

    const struct {
        std::wstring path;
        std::uint32_t line;
    } invalid[] = {
        {root + L"\\a.\\b\\", 809},
        {L"relative\\x\\y.txt", 728},
        {L"C:x\\y", 728},
        {L"\\\\server", 775},
    };
    // Each row must throw InvalidArgument from the path source. The rows are a level ending in a
    // dot, a relative path with and without a drive, and a bare server name.
    for (const auto& row : invalid) {
        CAPTURE(row.path);
        const auto e = CaughtFrom<ex::InvalidArgument>([&] { CreateDirectoryPath(row.path.c_str()); });
        REQUIRE(e);
        CHECK(e->GetLine() == row.line);
        CHECK(std::string(e->GetFile()) == "kx\\orka\\osdep\\path");
    }
    // The dotted level is refused before anything is made, so no directory "a." is left behind.
    CHECK_FALSE(Exists(root + L"\\a."));

    // A level that exists as a file ends the chain.
    const auto exists =
        CaughtFrom<ex::ObjectAlreadyExists>([&] { CreateDirectoryPath((root + L"\\file\\x\\").c_str()); });
    REQUIRE(exists);
    CHECK(exists->GetLine() == 608u);

    const std::wstring orphan = root + L"\\missing\\child";
    // CreateOneDirectory makes a single level, so a missing parent surfaces as AccessDenied rather
    // than being made.
    const auto denied = CaughtFrom<ex::AccessDenied>([&] { CreateOneDirectory(orphan.c_str()); });
    REQUIRE(denied);
    CHECK(denied->GetLine() == 610u);
    // rfind at position 0 tests that the message starts with the prefix.
    CHECK(std::string(denied->what()).rfind("Access denied: ", 0) == 0);
}

TEST_CASE("a long-form UNC path starts its chain below the share")
{
    // Wine reaches no server, so the first level tried is the one that fails;
    // the server and the share are never levels to make.
    const struct {
        const wchar_t* path;
        const wchar_t* firstLevel; // null: nothing to make
    } rows[] = {
        {L"\\\\?\\UNC\\server\\share\\dir\\x.html", L"\\\\?\\UNC\\server\\share\\dir"},
        {L"\\\\?\\unc\\server\\share\\a\\b\\", L"\\\\?\\unc\\server\\share\\a"},
        {L"\\\\?\\UNC\\server\\share\\x.html", nullptr},
        {L"\\\\?\\UNC\\server\\x.html", nullptr},
    };
    for (const auto& row : rows) {
        CAPTURE(Text(row.path));
        const auto denied = CaughtFrom<ex::AccessDenied>([&] { CreateDirectoryPath(row.path); });
        // A row with a level to make must fail with AccessDenied, and its message must name that
        // level. A row with nothing to make must not throw AccessDenied at all.
        REQUIRE(bool(denied) == (row.firstLevel != nullptr));
        if (denied)
            CHECK(std::string(denied->what()) == "Access denied: " + Narrow(row.firstLevel));
    }

    // As with \\server alone, a server without the backslash after it is no path.
    const auto noServer = CaughtFrom<ex::InvalidArgument>([] { CreateDirectoryPath(L"\\\\?\\UNC\\x.html"); });
    REQUIRE(noServer);
    // This is the same stamped location as the bare "\\\\server" row of the invalid table.
    CHECK(noServer->GetLine() == 775u);
}
