/* The public header compiled as C, and the exports called through the import
 * library as a C host would: names, calling convention and handle layouts. */
#include <string.h>
#include <wchar.h>

#include "FbwfSimControl.h"
#include "kxfbwfapi.h"

/* The host runtime's handle functions, as the stand-in runtime exports them. */
__declspec(dllimport) void** __cdecl HxNewHandleClr(uint32_t size);
__declspec(dllimport) int32_t __cdecl HxFreeHandle(void** handle);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) uint32_t __stdcall QueryDosDeviceA(const char* name, char* target, uint32_t characters);

int HeaderFromCFailedLine;

#define EXPECT(condition)                                                                                              \
    do {                                                                                                               \
        if (!(condition) && !HeaderFromCFailedLine)                                                                    \
            HeaderFromCFailedLine = __LINE__;                                                                          \
    } while (0)

static KxHostString NewString(const char* text)
{
    const int32_t length = (int32_t)strlen(text);
    KxHostString handle = (KxHostString)HxNewHandleClr((uint32_t)(4 + length));
    (*handle)->count = length;
    memcpy((*handle)->text, text, (size_t)length);
    return handle;
}

static int HasText(KxHostString handle, const char* text)
{
    const int32_t length = (int32_t)strlen(text);
    return (*handle)->count == length && memcmp((*handle)->text, text, (size_t)length) == 0;
}

/* The write filter names C: as it likes: by drive letter or device name. */
static int NamesC(KxHostString handle)
{
    char device[260];
    return HasText(handle, "C:") || (QueryDosDeviceA("C:", device, sizeof device) != 0 && HasText(handle, device));
}

static void FreeStrings(KxHostStringArray array)
{
    int32_t i;
    for (i = 0; i < (*array)->count; ++i)
        HxFreeHandle((void**)(*array)->elements[i]);
    HxFreeHandle((void**)array);
}

/* Returns 0 when every expectation held, else the line of the first that
 * did not. */
int RunHeaderSessionFromC(void)
{
    const KxHostBool current = KX_FBWF_CURRENT_SESSION;
    const KxHostBool on = 1;
    KxHostString error = NewString("");
    KxHostString volume = NewString("C:");
    /* Not cached; the computer's C:, under the simulated volume, holds it. */
    KxHostString missing = NewString("\\windows\\win.ini");
    KxHostStringArray volumes = (KxHostStringArray)HxNewHandleClr(4);
    KxHostStringArray names = (KxHostStringArray)HxNewHandleClr(4);
    KxHostNumberArray sizes = (KxHostNumberArray)HxNewHandleClr(4);
    KxHostNumberArray handles = (KxHostNumberArray)HxNewHandleClr(4);
    KxHostBool enabled = 0, compression = 0, preallocation = 0;
    uint64_t threshold = 0;
    int32_t count = -1;

    HeaderFromCFailedLine = 0;
    SetVARAModule(GetModuleHandleA("vara.dll"));
    EXPECT(FbwfSim_ResetMachine() == 0);
    EXPECT(kx_fbwf_enable(error) == KX_FBWF_OK);
    EXPECT(kx_fbwf_addVolume(volume, error) == KX_FBWF_OK);
    EXPECT(kx_fbwf_setCacheSizeLimit(100, error) == KX_FBWF_OK);
    EXPECT(kx_fbwf_setCacheCompress(&on, error) == KX_FBWF_OK);
    EXPECT(FbwfSim_Restart() == 0);

    EXPECT(kx_fbwf_getGlobalInfomation(&current, &enabled, &threshold, &compression, &preallocation, error) == 0);
    EXPECT(enabled == 1 && compression == 1 && preallocation == 0);
    EXPECT(threshold == 100u * 1024u * 1024u);

    /* Sizes of two entries: the second sits at offset 4 + 8 of the block.
     * The first is as large as the 100 MB cache takes. */
    EXPECT(FbwfSim_CacheFile(L"C:", L"\\a.txt", 100000000u, 7) == 0);
    EXPECT(FbwfSim_CacheFile(L"C:", L"\\b.txt", 12, 0) == 0);
    EXPECT(kx_fbwf_getEntriesInCache(&count, volumes, names, sizes, handles, error) == KX_FBWF_OK);
    EXPECT(count == 2 && (*sizes)->count == 2 && (*names)->count == 2);
    EXPECT((*sizes)->elements[0] == 100000000u && (*sizes)->elements[1] == 12);
    EXPECT((*handles)->elements[0] == 7 && (*handles)->elements[1] == 0);
    EXPECT(HasText((*names)->elements[1], "\\b.txt") && NamesC((*volumes)->elements[0]));

    EXPECT(HasText(error, ""));
    EXPECT(kx_fbwf_restoreFile(volume, missing, error) == KX_FBWF_FILE_NOT_IN_CACHE);
    EXPECT(HasText(error, "File to restore does not in FBWF cache."));

    FreeStrings(volumes);
    FreeStrings(names);
    HxFreeHandle((void**)sizes);
    HxFreeHandle((void**)handles);
    HxFreeHandle((void**)missing);
    HxFreeHandle((void**)volume);
    HxFreeHandle((void**)error);
    return HeaderFromCFailedLine;
}

/* The header's status names as a C program sees them. */
const char* StatusNameFromC(int32_t status)
{
    return KxFbwfStatusName(status);
}

/* A table of the program's own from the header's list: every status once. */
#define STATUS_VALUE(status) status,
static const int32_t listedStatuses[] = {KX_FBWF_STATUS_LIST(STATUS_VALUE)};
#undef STATUS_VALUE

int ListedStatusCount(void)
{
    return (int)(sizeof listedStatuses / sizeof listedStatuses[0]);
}

int32_t ListedStatus(int index)
{
    return listedStatuses[index];
}
