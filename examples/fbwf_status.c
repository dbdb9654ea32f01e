/* fbwf_status.c: a host program's first steps with kxfbwfapi.dll.
 *
 * Prints the write filter's settings and protected volumes for the current
 * and the next session, calling the library as a program of the host runtime
 * does. A Quillon program already runs inside its runtime; this plain C
 * program loads a runtime module itself (on a machine without the runtime,
 * the stand-in vara.dll of the package) and makes its handles with the
 * runtime's own functions.
 *
 * Build it from the package's folder, with MinGW:
 *     gcc -Iinclude examples\fbwf_status.c -Llib -lkxfbwfapi -o fbwf_status.exe
 * or with Visual C++ (any version; see USAGE.txt for kxfbwfapi.lib):
 *     cl /Iinclude examples\fbwf_status.c kxfbwfapi.lib
 * and run it next to kxfbwfapi.dll, vara.dll and fbwflib.dll.
 *
 * Exit code: 0 done, 1 a call failed, 2 no usable runtime module.
 */
#include <windows.h>

#include <stdio.h>

#include "kxfbwfapi.h"

static KxHxNewHandleClrFn newHandle;
static KxHxFreeHandleFn freeHandle;

/* A handle whose block holds only a count of 0: an empty string or array. */
static void** NewEmpty(void)
{
    return newHandle(4);
}

static void PrintText(KxHostString text)
{
    printf("%.*s", (int)(*text)->count, (*text)->text);
}

/* Prints what failed; the error handle holds a description for the failures
 * that the function expects. */
static int Failed(const char* function, int32_t status, KxHostString error)
{
    if (status == KX_FBWF_OK)
        return 0;
    printf("%s failed with status %ld", function, (long)status);
    if ((*error)->count > 0) {
        printf(": ");
        PrintText(error);
    }
    printf("\n");
    return 1;
}

/* The array's element handles are the caller's, and the array itself. */
static void FreeStrings(KxHostStringArray array)
{
    int32_t i;
    for (i = 0; i < (*array)->count; ++i)
        freeHandle((void**)(*array)->elements[i]);
    freeHandle((void**)array);
}

static const char* OnOff(KxHostBool flag)
{
    return flag ? "on" : "off";
}

static int ShowSession(KxHostBool session, const char* name, KxHostString error)
{
    KxHostBool enabled = 0, compression = 0, preallocation = 0;
    uint64_t threshold = 0;
    KxHostStringArray volumes = (KxHostStringArray)NewEmpty();
    int32_t i, status;
    int failed;

    status = kx_fbwf_getGlobalInfomation(&session, &enabled, &threshold, &compression, &preallocation, error);
    failed = Failed("kx_fbwf_getGlobalInfomation", status, error);
    if (!failed) {
        status = kx_fbwf_getProtectedVolumes(&session, volumes, error);
        failed = Failed("kx_fbwf_getProtectedVolumes", status, error);
    }
    if (!failed) {
        /* The threshold comes in bytes; kx_fbwf_setCacheSizeLimit takes MB. */
        printf("%s session: filter %s, cache threshold %lu MB, compression %s, pre-allocation %s\n", name,
               enabled ? "enabled" : "disabled", (unsigned long)(threshold / (1024 * 1024)), OnOff(compression),
               OnOff(preallocation));
        printf("  protected volumes:");
        for (i = 0; i < (*volumes)->count; ++i) {
            printf(" ");
            PrintText((*volumes)->elements[i]);
        }
        printf((*volumes)->count == 0 ? " none\n" : "\n");
    }
    FreeStrings(volumes);
    return failed;
}

int main(void)
{
    HMODULE runtime = LoadLibraryA("vara.dll");
    KxHostString error;
    int failed;
    if (!runtime) {
        printf("cannot load the host runtime module vara.dll\n");
        return 2;
    }
    newHandle = (KxHxNewHandleClrFn)GetProcAddress(runtime, "HxNewHandleClr");
    freeHandle = (KxHxFreeHandleFn)GetProcAddress(runtime, "HxFreeHandle");
    if (!newHandle || !freeHandle) {
        printf("vara.dll lacks the runtime's handle functions\n");
        return 2;
    }
    /* Before the first call: the library finds its handle functions here. */
    SetVARAModule(runtime);

    error = (KxHostString)NewEmpty();
    failed = ShowSession(KX_FBWF_CURRENT_SESSION, "current", error) || ShowSession(KX_FBWF_NEXT_SESSION, "next", error);
    freeHandle((void**)error);
    FreeLibrary(runtime);
    return failed;
}
