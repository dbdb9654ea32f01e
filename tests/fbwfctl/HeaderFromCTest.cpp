#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

extern "C" int RunHeaderSessionFromC(void);

TEST_CASE("a C host compiles against the header and calls the exports through the import library")
{
    fbwfctltest::SimulatedMachine machine;
    // The line of the first expectation in HeaderFromC.c that failed.
    CHECK(RunHeaderSessionFromC() == 0);
}
