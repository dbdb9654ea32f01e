// The stand-in runtime's own functions (vara.h), with which a host program
// without the runtime makes its handles and its tests count them.
#include <windows.h>

#include <doctest/doctest.h>

#include <cstring>
#include <string>

#include "FbwfSimControl.h"
#include "fbwfctl/ToolRunner.h"
#include "vara.h"

namespace {

// The buffer is filled with '#' first, so the test can see which bytes VaraReadString wrote. A
// size of zero or less still gets one byte, so &buffer[0] is valid. The whole buffer is returned,
// including bytes after any terminator.
std::string Read(KxHostString string, std::int32_t size, std::int32_t& length)
{
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 1), '#');
    length = VaraReadString(string, &buffer[0], size);
    return buffer;
}

} // namespace

TEST_CASE("a string handle holds its text without a NUL; reading cuts it to the buffer and always ends it")
{
    KxHostString text = VaraNewString("abc");
    REQUIRE(text);
    // The handle holds a count of 3 and exactly three bytes of text, with no terminator of its
    // own.
    CHECK((*text)->count == 3);
    CHECK(std::memcmp((*text)->text, "abc", 3) == 0);

    std::int32_t length = 0;
    CHECK(std::strcmp(Read(text, 16, length).c_str(), "abc") == 0);
    CHECK(length == 3);
    // With a 2-byte buffer, one character and the NUL are written. The returned length is still
    // the full 3, so a caller can tell the text was cut.
    CHECK(Read(text, 2, length) == std::string("a\0", 2));
    CHECK(length == 3);
    // With size 0 the single '#' stays untouched, yet the full length is still reported.
    CHECK(Read(text, 0, length) == "#"); // nothing written
    CHECK(length == 3);

    CHECK(VaraClearString(text) == 0);
    CHECK((*text)->count == 0);
    // After clearing, a 4-byte read gives an empty C string and a length of 0.
    CHECK(Read(text, 4, length).c_str() == std::string());
    CHECK(length == 0);
    CHECK(VaraFreeString(text) == 0);

    // A null source gives a live, empty string handle rather than a failure.
    KxHostString empty = VaraNewString(nullptr);
    REQUIRE(empty);
    CHECK((*empty)->count == 0);
    CHECK(VaraFreeString(empty) == 0);
}

TEST_CASE("a handle that is not live is refused, not used")
{
    KxHostString text = VaraNewString("gone");
    REQUIRE(VaraFreeString(text) == 0);
    std::int32_t length = 0;
    // A freed handle writes nothing, so all eight '#' remain, and it reports a length of -1.
    CHECK(Read(text, 8, length) == "########");
    CHECK(length == -1);
    CHECK(VaraClearString(text) == VARA_INVALID_HANDLE);
    CHECK(VaraFreeString(text) == VARA_INVALID_HANDLE);
    // Passing a freed string handle as an array is refused as well, and so is a null number array.
    CHECK(VaraFreeStringArray(reinterpret_cast<KxHostStringArray>(text)) == VARA_INVALID_HANDLE);
    CHECK(VaraFreeNumberArray(nullptr) == VARA_INVALID_HANDLE);
}

TEST_CASE("the live-handle counter sees the library's results, and freeing an array frees its elements")
{
    fbwfctltest::SimulatedMachine machine;
    // The handle VaraModule returns is the vara.dll loaded in this process; it is passed to
    // SetVARAModule before the machine is reset.
    CHECK(VaraModule() == static_cast<void*>(GetModuleHandleW(L"vara.dll")));
    SetVARAModule(VaraModule());
    REQUIRE(FbwfSim_ResetMachine() == 0);

    const std::int32_t before = VaraLiveHandles();
    KxHostString error = VaraNewString("");
    KxHostString volume = VaraNewString("C:");
    KxHostString logs = VaraNewString("\\Logs");
    KxHostString temp = VaraNewString("\\Temp");
    KxHostStringArray exclusions = VaraNewStringArray();
    KxHostNumberArray numbers = VaraNewNumberArray();
    CHECK((*exclusions)->count == 0);
    CHECK((*numbers)->count == 0);
    // The six new handles are four strings and two arrays.
    CHECK(VaraLiveHandles() == before + 6);

    const KxHostBool next = KX_FBWF_NEXT_SESSION;
    REQUIRE(kx_fbwf_enable(error) == 0);
    REQUIRE(kx_fbwf_addVolume(volume, error) == 0);
    REQUIRE(kx_fbwf_addExclusivePath(volume, logs, error) == 0);
    REQUIRE(kx_fbwf_addExclusivePath(volume, temp, error) == 0);
    REQUIRE(kx_fbwf_getExclusionsOfVolume(&next, volume, exclusions, error) == 0);
    CHECK((*exclusions)->count == 2);
    // Filling the array with two exclusions adds two live string handles, one for each element.
    CHECK(VaraLiveHandles() == before + 8); // the two elements are the caller's

    // Freeing the array frees its two elements too, so they need no free of their own.
    CHECK(VaraFreeStringArray(exclusions) == 0);
    CHECK(VaraFreeNumberArray(numbers) == 0);
    for (KxHostString string : {error, volume, logs})
        CHECK(VaraFreeString(string) == 0);
    // One handle still alive: the counter shows it until it is freed.
    CHECK(VaraLiveHandles() == before + 1);
    CHECK(VaraFreeString(temp) == 0);
    CHECK(VaraLiveHandles() == before);
}

TEST_CASE("a write past a string's block is counted when the block is freed")
{
    const std::int32_t before = VaraDamagedBlocks();
    KxHostString text = VaraNewString("abc");
    (*text)->text[3] = 'x'; // one byte past the count, past the block
    CHECK(VaraDamagedBlocks() == before + 1);
    VaraFreeString(text);
    CHECK(VaraDamagedBlocks() >= before + 1);
}
