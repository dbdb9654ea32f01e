// Every test program starts from a clean machine: no settings of the library
// in the registry, and a simulated write filter of its own.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdio>

#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    testsupport::WipeSettings();

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t state[MAX_PATH + 64];
    swprintf(state, sizeof state / sizeof state[0], L"%lskx-fbwfsim-%lu.state", temp, GetCurrentProcessId());
    DeleteFileW(state);
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state);

    doctest::Context context(argc, argv);
    const int failed = context.run();
    DeleteFileW(state);
    return failed;
}
