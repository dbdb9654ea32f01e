/* fbwf_protect.c: a host program's round trip with kxfbwfapi.dll, in C.
 *
 *     fbwf_protect VOLUME EXCLUSION        e.g. fbwf_protect C: \Logs
 *
 * Switches the write filter on for the next session, protects VOLUME in it
 * and lets writes below EXCLUSION through to the volume; then lists the
 * volumes the next session protects, the exclusions of VOLUME and the files
 * the overlay cache holds now. The first refusal ends the program, printed
 * with its status, the status's name and its description.
 *
 * A Quillon program gets its handles from the runtime it runs in. This one
 * makes them with the package's stand-in runtime (vara.h, vara.dll), which
 * also counts the handles still alive at the end. USAGE.txt gives the lines
 * that build it.
 *
 * Exit code: 0 done, 1 the write filter refused, 2 a wrong command line,
 * 3 out of memory or a handle left alive. */
#include <stdio.h>
#include <string.h>

#include "kxfbwfapi.h"
#include "vara.h"

/* Receives the description of an expected failure. Every refusal ends the
 * program, so it is empty before each call; a program that goes on after a
 * refusal clears it with VaraClearString first. */
static KxHostString error;

static void PrintText(KxHostString text)
{
    printf("%.*s", (int)(*text)->count, (*text)->text);
}

/* 0 for success; otherwise prints the refusal and returns 1. */
static int Refused(const char* function, int32_t status)
{
    if (status == KX_FBWF_OK)
        return 0;
    printf("%s refused: status %ld, %s", function, (long)status, KxFbwfStatusName(status));
    if ((*error)->count > 0) {
        printf(": ");
        PrintText(error);
    } else {
        /* A failure the function does not expect: the library's diagnostics
         * hold its details (USAGE.txt, Diagnostics). */
        printf(" (no description)");
    }
    printf("\n");
    return 1;
}

static void PrintList(const char* title, KxHostStringArray names)
{
    int32_t i;
    printf("%s:", title);
    for (i = 0; i < (*names)->count; ++i) {
        printf(" ");
        PrintText((*names)->elements[i]);
    }
    printf((*names)->count == 0 ? " none\n" : "\n");
}

static int Protect(KxHostString volume, KxHostString exclusion)
{
    /* The write filter takes volumes and exclusions only while it is
     * enabled for the next session. */
    if (Refused("kx_fbwf_enable", kx_fbwf_enable(error)))
        return 1;
    printf("The filter is enabled for the next session.\n");
    if (Refused("kx_fbwf_addVolume", kx_fbwf_addVolume(volume, error)))
        return 1;
    PrintText(volume);
    printf(" is protected from the next session on.\n");
    if (Refused("kx_fbwf_addExclusivePath", kx_fbwf_addExclusivePath(volume, exclusion, error)))
        return 1;
    printf("Writes below ");
    PrintText(exclusion);
    printf(" reach the volume from the next session on.\n");
    return 0;
}

static int ListConfiguration(KxHostString volume)
{
    const KxHostBool next = KX_FBWF_NEXT_SESSION;
    KxHostStringArray volumes = VaraNewStringArray();
    KxHostStringArray exclusions = VaraNewStringArray();
    int failed = Refused("kx_fbwf_getProtectedVolumes", kx_fbwf_getProtectedVolumes(&next, volumes, error));
    if (!failed) {
        PrintList("Protected in the next session", volumes);
        failed =
            Refused("kx_fbwf_getExclusionsOfVolume", kx_fbwf_getExclusionsOfVolume(&next, volume, exclusions, error));
    }
    if (!failed)
        PrintList("Its exclusions in the next session", exclusions);
    /* Element handles the library put into an array are the caller's. */
    VaraFreeStringArray(volumes);
    VaraFreeStringArray(exclusions);
    return failed;
}

/* UWF counts no open handles: its count of 0 would say what it does not
 * know. */
static int IsUwf(KxHostString kind)
{
    return (*kind)->count == 3 && memcmp((*kind)->text, "UWF", 3) == 0;
}

static int ListCache(void)
{
    KxHostString kind = VaraNewString("");
    KxHostStringArray volumes = VaraNewStringArray();
    KxHostStringArray files = VaraNewStringArray();
    KxHostNumberArray sizes = VaraNewNumberArray();
    KxHostNumberArray handles = VaraNewNumberArray();
    int32_t count = 0, i;
    int failed =
        Refused("kx_fbwf_getFilterKind", kx_fbwf_getFilterKind(kind, error)) ||
        Refused("kx_fbwf_getEntriesInCache", kx_fbwf_getEntriesInCache(&count, volumes, files, sizes, handles, error));
    if (!failed) {
        printf("Files in the overlay cache now:%s\n", count == 0 ? " none" : "");
        for (i = 0; i < count; ++i) {
            printf("  ");
            PrintText((*volumes)->elements[i]);
            printf(" ");
            PrintText((*files)->elements[i]);
            /* Sizes and counts are 64-bit; a cached file's fit in 32 bits. */
            printf(", %lu bytes", (unsigned long)(*sizes)->elements[i]);
            if (!IsUwf(kind))
                printf(", %lu open handles", (unsigned long)(*handles)->elements[i]);
            printf("\n");
        }
    }
    VaraFreeString(kind);
    VaraFreeStringArray(volumes);
    VaraFreeStringArray(files);
    VaraFreeNumberArray(sizes);
    VaraFreeNumberArray(handles);
    return failed;
}

int main(int argc, char** argv)
{
    KxHostString volume, exclusion;
    int failed;
    if (argc != 3) {
        printf("usage: fbwf_protect VOLUME EXCLUSION, e.g. fbwf_protect C: \\Logs\n");
        return 2;
    }
    /* Before the first call: the library makes and resizes handles through
     * this runtime. */
    SetVARAModule(VaraModule());

    /* Command-line arguments come in the ANSI code page, as the library
     * wants its texts. */
    error = VaraNewString("");
    volume = VaraNewString(argv[1]);
    exclusion = VaraNewString(argv[2]);
    if (!error || !volume || !exclusion) {
        printf("out of memory\n");
        return 3;
    }
    failed = Protect(volume, exclusion) || ListConfiguration(volume) || ListCache();
    VaraFreeString(error);
    VaraFreeString(volume);
    VaraFreeString(exclusion);

    if (VaraLiveHandles() != 0) {
        printf("%ld handles left alive\n", (long)VaraLiveHandles());
        return 3;
    }
    return failed;
}
