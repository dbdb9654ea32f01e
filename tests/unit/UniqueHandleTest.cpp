/*
 * Checks the owning handle wrapper two ways: with a counting traits type that records every close
 * in a shared list, and once with a real kernel event. Each fixture case starts from an empty
 * list. The order of entries in that list then shows exactly which handles were closed and when.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "kx/orka/osdep/UniqueHandle.h"

using kx::orka::osdep::UniqueHandle;
using kx::orka::osdep::UniqueKernelHandle;

namespace {

// Handles are numbers; 0 and -1 both mean "no handle", as null and
// INVALID_HANDLE_VALUE do for kernel objects.
std::vector<int> closed;

// Traits under test. 0 is the value a default owner holds, IsValid rejects -1 as well, and Close
// appends to closed instead of freeing anything.
struct CountingTraits {
    using Handle = int;
    static constexpr Handle Invalid() noexcept { return 0; }
    static bool IsValid(Handle handle) noexcept { return handle != 0 && handle != -1; }
    static void Close(Handle handle) noexcept { closed.push_back(handle); }
};
using Owner = UniqueHandle<CountingTraits>;

// Fixture whose constructor empties closed, so one case's closes never show in the next.
struct ClosedList {
    ClosedList() { closed.clear(); }
};

// GetHandleInformation fails on a handle that is no longer open, so a nonzero result means the
// handle is still live in this process.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

} // namespace

TEST_CASE_FIXTURE(ClosedList, "an owner releases a valid handle once, when it goes, and no other")
{
    {
        const Owner none;
        const Owner invalid(-1);
        const Owner held(7);
        CHECK_FALSE(none);
        CHECK_FALSE(invalid);
        CHECK(held);
        CHECK(held.Get() == 7);
        CHECK(closed.empty());
    }
    CHECK(closed == std::vector<int>{7});
}

TEST_CASE_FIXTURE(ClosedList, "a moved handle is released once, by its last owner")
{
    {
        Owner first(1);
        Owner second(std::move(first));
        CHECK_FALSE(first);
        CHECK(second.Get() == 1);

        Owner third(3);
        third = std::move(second); // 3 goes at once
        CHECK(closed == std::vector<int>{3});
        CHECK_FALSE(second);

        // A self-move through a reference: the owner must keep 1 and close nothing.
        Owner& same = third;
        third = std::move(same);
        CHECK(third.Get() == 1);
        CHECK(closed == std::vector<int>{3});
    }
    CHECK(closed == std::vector<int>{3, 1});
}

TEST_CASE_FIXTURE(ClosedList, "Release gives the handle up; Reset and Receive release the held one first")
{
    Owner owner(5);
    CHECK(owner.Release() == 5);
    CHECK_FALSE(owner);

    owner.Reset(6);
    owner.Reset(8);
    CHECK(closed == std::vector<int>{6});
    owner.Reset();
    CHECK(closed == std::vector<int>{6, 8});
    CHECK(owner.Get() == 0);

    owner.Reset(9);
    // Receive has already closed 9, and the slot it hands out holds the invalid value 0.
    int* out = owner.Receive();
    CHECK(closed == std::vector<int>{6, 8, 9});
    CHECK(*out == 0);
    *out = 10; // as a function with an out-parameter fills it
    CHECK(owner.Get() == 10);
    owner.Reset();
    CHECK(closed == std::vector<int>{6, 8, 9, 10});
}

TEST_CASE("a kernel handle is closed when its owner goes")
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    REQUIRE(event);
    {
        const UniqueKernelHandle owner(event);
        CHECK(IsOpen(event));
    }
    CHECK_FALSE(IsOpen(event));
    // INVALID_HANDLE_VALUE counts as no handle, so the owner tests false and closes nothing.
    CHECK_FALSE(UniqueKernelHandle(INVALID_HANDLE_VALUE));
}
