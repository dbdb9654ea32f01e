/* kxfbwfapi.h: the interface of kxfbwfapi.dll for host programs.
 *
 * kxfbwfapi.dll lets programs of the Quillon runtime manage the File-Based
 * Write Filter of Windows Embedded: switch it on and off, protect volumes,
 * tune the overlay cache, keep exclusion paths, commit or restore cached
 * files, and read all of that back.
 *
 * Conventions shared by every function below:
 *
 *  - 32-bit Windows, cdecl calling convention, undecorated names. Every
 *    argument is one 32-bit stack word.
 *  - Every kx_fbwf_ function returns a status: 0 on success, otherwise one of
 *    the KX_FBWF_ codes at the end of this file (or another code described
 *    there). No exception ever leaves the library.
 *  - Text and lists travel in handles of the host runtime's memory manager
 *    (see "Host handles" and "Who frees what"). Create them with the
 *    runtime's functions, pass valid handles (never null), read the results
 *    from them and free them yourself.
 *  - The last argument of every kx_fbwf_ function is an error handle, a
 *    string handle. For the failures a function expects (listed with each
 *    function), it receives the failure's description (for example "The
 *    given volume is not valid or not protected by FBWF."). On success, and
 *    on a failure the function does not expect, the handle keeps what you put
 *    in it: pass an empty handle and an empty handle after a failure means
 *    "no description".
 *  - Before the first call, name the runtime module of your process with
 *    SetVARAModule (or a thread-local slot holding it with SetQNRTTLSIndex):
 *    see "The host runtime".
 *  - Every change to the write filter's configuration takes effect in the
 *    next session, after a restart; commit and restore work on the cache of
 *    the current session.
 *
 * The header compiles as C (C89 and later) and as C++, also with the
 * compilers of the write filter's era: Visual C++ before 2010, which has no
 * <stdint.h>, gets the fixed-width types from this header.
 */
#ifndef KXFBWFAPI_H
#define KXFBWFAPI_H

/* The version of the library this header describes. */
#define KXFBWFAPI_VERSION_MAJOR 1
#define KXFBWFAPI_VERSION_MINOR 0
#define KXFBWFAPI_VERSION_PATCH 0
#define KXFBWFAPI_VERSION_STRING "1.0.0"
/* One number to compare, e.g. #if KXFBWFAPI_VERSION >= 10100 for 1.1.0. */
#define KXFBWFAPI_VERSION (KXFBWFAPI_VERSION_MAJOR * 10000 + KXFBWFAPI_VERSION_MINOR * 100 + KXFBWFAPI_VERSION_PATCH)

/* A resource script takes the version above and nothing else. */
#ifndef RC_INVOKED

#include <stddef.h>

/* Visual C++ before 2010 has no <stdint.h>: the types this header uses are
 * defined here from the compiler's own sized integers. Define
 * KXFBWFAPI_HAVE_STDINT before including this file when your project already
 * defines them for such a compiler. */
#if defined(_MSC_VER) && _MSC_VER < 1600 && !defined(KXFBWFAPI_HAVE_STDINT)
typedef unsigned __int8 uint8_t;
typedef unsigned __int16 uint16_t;
typedef signed __int32 int32_t;
typedef unsigned __int32 uint32_t;
typedef unsigned __int64 uint64_t;
#else
#include <stdint.h>
#endif

/* Define KXFBWFAPI_IMPORT as empty before including this file when you link
 * the functions statically or only use their types with GetProcAddress. */
#ifndef KXFBWFAPI_IMPORT
#define KXFBWFAPI_IMPORT __declspec(dllimport)
#endif
#define KXFBWFAPI_CALL __cdecl

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Host handles --------------------------------------------------------
 *
 * A handle is a pointer to a pointer to a block owned by the host runtime's
 * memory manager. Every block starts with a signed 32-bit count. Integers are
 * little-endian; blocks are packed (no padding anywhere). */

/* String handle: count = number of text bytes, then the bytes in the system
 * ANSI code page, without a terminating NUL. A count of 0 is the empty text. */
typedef struct KxHostStringBlock {
    int32_t count;
    char text[1]; /* really `count` bytes */
} KxHostStringBlock;
typedef KxHostStringBlock** KxHostString;

#pragma pack(push, 4)
/* Array of strings: count, then `count` string handles (4 bytes each). */
typedef struct KxHostStringArrayBlock {
    int32_t count;
    KxHostString elements[1]; /* really `count` handles */
} KxHostStringArrayBlock;
typedef KxHostStringArrayBlock** KxHostStringArray;

/* Array of numbers: count, then `count` unsigned 64-bit numbers that start
 * right after the count, at byte offset 4: they are not 8-byte aligned. */
typedef struct KxHostNumberArrayBlock {
    int32_t count;
    uint64_t elements[1]; /* really `count` numbers */
} KxHostNumberArrayBlock;
typedef KxHostNumberArrayBlock** KxHostNumberArray;
#pragma pack(pop)

/* Compile-time checks of the layouts above (a negative array size fails). */
typedef char KxHostStringArrayLayoutCheck[offsetof(KxHostStringArrayBlock, elements) == 4 ? 1 : -1];
typedef char KxHostNumberArrayLayoutCheck[offsetof(KxHostNumberArrayBlock, elements) == 4 ? 1 : -1];

/* ---- Who frees what --------------------------------------------------------
 *
 * Every handle you pass stays yours, before and after the call, and the
 * library keeps none after it returns. It frees only the element handles it
 * drops from an array of strings that it shrinks.
 *
 * A result array is resized to the number of results through the runtime.
 * In an array of strings each element is a string handle: the library reuses
 * the handles already in the array (resized to the new text), makes new ones
 * for new elements, and frees those beyond the new count with HxFreeHandle.
 * After the call every element handle is yours: free each with HxFreeHandle,
 * by the array's own count, before you free the array. Arrays of numbers
 * hold no handles.
 *
 * An empty result (no volume, no exclusion, no cached file) leaves the array
 * exactly as you passed it, count and elements: pass arrays with a count of
 * 0, or clear them yourself between calls.
 *
 * After a failure an array may be resized or written in part: free it by its
 * own count as after a success. */

/* ---- The host runtime ------------------------------------------------------
 *
 * The library does not link the host runtime. Whenever it makes or changes a
 * handle, it finds the runtime of the calling thread and calls these five
 * cdecl functions of it by name (the types below give their signatures):
 *
 *   HxNewHandleClr      a new handle to a zero-filled block of `size` bytes;
 *                       null when memory runs out
 *   HxSetHandleSizeClr  resizes a handle's block, growth zero-filled; 0 done
 *   HxFreeHandle        frees a handle; 0 done
 *   HxGetOneErrorCode   the text of a runtime error code, as a new string
 *                       handle stored in *text; nonzero when there is one
 *   HxArrayResize       with type code 5 and 1 dimension: gives *handle (a
 *                       new handle when it is null) room for `count` bytes
 *                       after the count; 0 done
 *
 * The runtime is, the first found wins: the module in the calling thread's
 * slot of the TLS index named with SetQNRTTLSIndex; the module named with
 * SetVARAModule; the executable, when it exports gVARAVersion or
 * HxZoneAlloc; vara.dll; rezade.dll. The library only looks for modules that
 * are already loaded; it never loads one. When it finds no runtime, or the
 * runtime lacks one of the five functions, it shows a "Fatal Error" message
 * box and ends the process with exit code 1: name the runtime before the
 * first call. A program that is not a Quillon program can load a module that
 * exports the five functions (the package's stand-in vara.dll does) and name
 * it with SetVARAModule. */
typedef void** (KXFBWFAPI_CALL* KxHxNewHandleClrFn)(uint32_t size);
typedef int32_t (KXFBWFAPI_CALL* KxHxSetHandleSizeClrFn)(void** handle, uint32_t size);
typedef int32_t (KXFBWFAPI_CALL* KxHxFreeHandleFn)(void** handle);
typedef uint8_t (KXFBWFAPI_CALL* KxHxGetOneErrorCodeFn)(int32_t code, void*** text);
typedef int32_t (KXFBWFAPI_CALL* KxHxArrayResizeFn)(int32_t typeCode, int32_t dimensions, void*** handle,
                                                     int32_t count);

/* ---- Threads -----------------------------------------------------------------
 *
 * Any thread may call the functions, several threads at once: the library
 * does not serialise its calls of the write filter. One
 * exception: the write filter keeps a single listing of its cache, so
 * kx_fbwf_getEntriesInCache must not run on two threads at the same time.
 * SetVARAModule and SetQNRTTLSIndex may be called at any time; a process
 * with several runtimes keeps each thread's runtime module in the TLS slot.
 * The library starts one thread of its own, and only to show a diagnostics
 * message box while the reporting call waits (see the usage text). */

/* ---- Flags and the session selector ---------------------------------------
 *
 * A flag is passed as a pointer to one byte (the host's boolean). The byte
 * counts as true only when it equals 1; every other value is false. The
 * session selector is such a byte too: 1 selects the current session, any
 * other value the next session (the settings that apply after a restart). */
typedef uint8_t KxHostBool;
#define KX_FBWF_CURRENT_SESSION 1
#define KX_FBWF_NEXT_SESSION 0

/* ---- Statuses with a description -------------------------------------------
 *
 * With each function below stand the statuses for which it writes a
 * description into the error handle, and what they mean there. Every
 * function also writes one for KX_FBWF_LIBRARY_NOT_LOADED (no fbwflib.dll
 * in the system folder nor beside the host executable, the only places the
 * library takes it from: the write filter is not installed),
 * KX_FBWF_LIBRARY_FUNCTION_MISSING (an fbwflib.dll without the write
 * filter's functions) and KX_FBWF_UNKNOWN_ERROR (a result of the write
 * filter that has no status of its own; the description ends with it in
 * parentheses). Any other status comes without a
 * description: an unexpected failure, which the library's diagnostics record
 * (see the usage text). */

/* ---- Filter and cache control (changes apply to the next session) -------- */

/* Switches the filter on (off) for the next session. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_enable(KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_disable(KxHostString error);
/* The overlay cache's size limit in megabytes: 16 to 1024 on 32-bit systems;
 * the write filter judges the range. The filter must be enabled for the next
 * session (kx_fbwf_enable) first, as for the two settings below.
 *   KX_FBWF_NOT_ENABLED       the filter is not enabled for the next session
 *   KX_FBWF_INVALID_ARGUMENT  the size is out of range */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCacheSizeLimit(uint16_t sizeLimit, KxHostString error);
/* Compression and pre-allocation of the overlay cache on (flag true) or off.
 *   KX_FBWF_NOT_ENABLED       the filter is not enabled for the next session */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCacheCompress(const KxHostBool* enable, KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCachePreallocate(const KxHostBool* enable, KxHostString error);

/* ---- Volumes, exclusions and cached files ---------------------------------
 *
 * volume is a volume name such as "C:"; path is a path on that volume such
 * as "\Temp" or "\Data\log.txt". Both are passed to the write filter as they
 * are: an empty one gives KX_FBWF_INVALID_ARGUMENT. Volumes and exclusions
 * change for the next session; commit and restore work on the cache of the
 * current session, of a volume protected in it. */

/*   KX_FBWF_NOT_VALID_VOLUME  not a volume the write filter can protect
 *   KX_FBWF_NOT_ENABLED       the write filter refused (result 1)
 *   KX_FBWF_INVALID_ARGUMENT  an empty name */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_addVolume(KxHostString volume, KxHostString error);
/* removeExclusions true: the volume's exclusion list is removed as well;
 * false: the write filter keeps it for when the volume is protected again.
 *   KX_FBWF_NOT_VALID_VOLUME  the volume is not protected in the next session
 *   KX_FBWF_NOT_ENABLED, KX_FBWF_INVALID_ARGUMENT  as for kx_fbwf_addVolume */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_removeVolume(KxHostString volume, const KxHostBool* removeExclusions,
                                                             KxHostString error);
/* Writes below path reach the volume unfiltered.
 *   KX_FBWF_NOT_VALID_VOLUME  the volume is not protected in the next session
 *   KX_FBWF_NOT_ENABLED       the write filter refused (result 1)
 *   KX_FBWF_INVALID_ARGUMENT  an empty volume name or path */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_addExclusivePath(KxHostString volume, KxHostString path,
                                                                 KxHostString error);
/*   KX_FBWF_EXCLUSION_NOT_FOUND  path is not in the volume's list for the
 *                                next session
 *   and the statuses of kx_fbwf_addExclusivePath */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_removeExclusivePath(KxHostString volume, KxHostString path,
                                                                    KxHostString error);
/* Writes a cached file through to the volume.
 *   KX_FBWF_FILE_NOT_FOUND     the file is not in the cache
 *   KX_FBWF_NOT_VALID_VOLUME   the volume is not protected in this session
 *   KX_FBWF_UNCOMMITABLE_FILE  the write filter refused (result 1; the
 *                              description names the usual causes)
 *   KX_FBWF_INVALID_ARGUMENT   an empty volume name or path */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_commitFile(KxHostString volume, KxHostString path,
                                                           KxHostString error);
/* Discards a file's cached changes.
 *   KX_FBWF_FILE_NOT_IN_CACHE   the file is not in the cache
 *   KX_FBWF_FILE_READ_ONLY      the cached file is read-only
 *   KX_FBWF_FILE_NOT_FOUND      the file is not valid
 *   KX_FBWF_NOT_VALID_VOLUME    the volume is not protected in this session
 *   KX_FBWF_UNRESTOREABLE_FILE  the write filter refused (result 1)
 *   KX_FBWF_INVALID_ARGUMENT    an empty volume name or path */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_restoreFile(KxHostString volume, KxHostString path,
                                                            KxHostString error);

/* ---- Queries ---------------------------------------------------------------
 *
 * Result arrays are resized and filled (see "Who frees what"); an empty
 * result leaves the array you passed untouched, so pass arrays with a count
 * of 0. Lists of names come sorted case-insensitively and without
 * duplicates. Each query may also give KX_FBWF_INVALID_ARGUMENT with a
 * description, when the write filter calls an argument invalid. */

/* The exported name is spelled exactly so. Outputs, all for the session that
 * `session` selects: filter enabled (1 or 0); the cache threshold as the
 * write filter reports it, in bytes (kx_fbwf_setCacheSizeLimit takes
 * megabytes); compression and pre-allocation (1 or 0). Each output is
 * written as soon as it is read: after a failure the first ones may be. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getGlobalInfomation(const KxHostBool* session,
                                                                    KxHostBool* filterEnabled,
                                                                    uint64_t* cacheThreshold,
                                                                    KxHostBool* compression,
                                                                    KxHostBool* preallocation, KxHostString error);
/* The volumes the selected session protects; none in the current session
 * while the filter is off in it. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getProtectedVolumes(const KxHostBool* session,
                                                                    KxHostStringArray volumes, KxHostString error);
/*   KX_FBWF_NOT_VALID_VOLUME  the volume is not protected in that session
 *                             (the write filter may still keep exclusions
 *                             for it, but does not list them) */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getExclusionsOfVolume(const KxHostBool* session, KxHostString volume,
                                                                      KxHostStringArray exclusions,
                                                                      KxHostString error);
/* Memory the overlay cache uses now, in bytes, for directory structures and
 * for file data. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getCacheUsage(uint64_t* directoryUsage, uint64_t* fileDataUsage,
                                                              KxHostString error);
/* Every file in the overlay cache of every volume protected in the current
 * session, as four parallel arrays: element i of each describes entry i.
 * count is set to 0 first, then to the number of entries; with the filter
 * off in this session there are none. Not on two threads at once (see
 * "Threads"). The write filter's refusals while it lists:
 *   KX_FBWF_NOT_ENABLED         result 1 at a volume's first entry
 *   KX_FBWF_FIND_ENTRY_FAILURE  result 1 at a later entry
 *   KX_FBWF_NOT_VALID_VOLUME    result 15, a volume not valid
 *   KX_FBWF_FILE_NOT_FOUND      result 2 at a later entry */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getEntriesInCache(int32_t* count, KxHostStringArray volumes,
                                                                  KxHostStringArray fileNames,
                                                                  KxHostNumberArray cacheSizes,
                                                                  KxHostNumberArray openHandleCounts,
                                                                  KxHostString error);

/* ---- Naming the host runtime ------------------------------------------------
 *
 * module is the HMODULE of the runtime module (vara.dll, rezade.dll or the
 * executable); index is a TLS index (DWORD) whose slot holds that HMODULE on
 * each host thread, 0xFFFFFFFF for none. The ...Hook functions do nothing and
 * exist for hosts that patch them. */

KXFBWFAPI_IMPORT void KXFBWFAPI_CALL SetVARAModule(void* module);
KXFBWFAPI_IMPORT void KXFBWFAPI_CALL SetVARAModuleHook(void* module);
KXFBWFAPI_IMPORT void KXFBWFAPI_CALL SetQNRTTLSIndex(uint32_t index);
KXFBWFAPI_IMPORT void KXFBWFAPI_CALL SetQNRTTLSIndexHook(uint32_t index);

/* ---- Function-pointer types -------------------------------------------------
 *
 * For programs that load kxfbwfapi.dll with LoadLibrary and find each
 * function with GetProcAddress under its own name, e.g.
 *   KxFbwfEnableFn enable = (KxFbwfEnableFn)GetProcAddress(dll, "kx_fbwf_enable"); */
typedef int32_t (KXFBWFAPI_CALL* KxFbwfEnableFn)(KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfDisableFn)(KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfSetCacheSizeLimitFn)(uint16_t sizeLimit, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfSetCacheCompressFn)(const KxHostBool* enable, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfSetCachePreallocateFn)(const KxHostBool* enable, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfAddVolumeFn)(KxHostString volume, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfRemoveVolumeFn)(KxHostString volume, const KxHostBool* removeExclusions,
                                                        KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfAddExclusivePathFn)(KxHostString volume, KxHostString path,
                                                            KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfRemoveExclusivePathFn)(KxHostString volume, KxHostString path,
                                                               KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfCommitFileFn)(KxHostString volume, KxHostString path, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfRestoreFileFn)(KxHostString volume, KxHostString path, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfGetGlobalInfomationFn)(const KxHostBool* session, KxHostBool* filterEnabled,
                                                               uint64_t* cacheThreshold, KxHostBool* compression,
                                                               KxHostBool* preallocation, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfGetProtectedVolumesFn)(const KxHostBool* session, KxHostStringArray volumes,
                                                               KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfGetExclusionsOfVolumeFn)(const KxHostBool* session, KxHostString volume,
                                                                 KxHostStringArray exclusions, KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfGetCacheUsageFn)(uint64_t* directoryUsage, uint64_t* fileDataUsage,
                                                         KxHostString error);
typedef int32_t (KXFBWFAPI_CALL* KxFbwfGetEntriesInCacheFn)(int32_t* count, KxHostStringArray volumes,
                                                             KxHostStringArray fileNames,
                                                             KxHostNumberArray cacheSizes,
                                                             KxHostNumberArray openHandleCounts, KxHostString error);
typedef void (KXFBWFAPI_CALL* KxSetVARAModuleFn)(void* module);
typedef void (KXFBWFAPI_CALL* KxSetQNRTTLSIndexFn)(uint32_t index);

/* ---- Status codes ------------------------------------------------------------
 *
 * The write filter's own failures. Each comes with its description in the
 * error handle when the function expects it. */
#define KX_FBWF_OK 0
/* "Failed to load Write Filter API library." (fbwflib.dll is missing) */
#define KX_FBWF_LIBRARY_NOT_LOADED (-311000)
/* "Failed to get Write Filter API library function." */
#define KX_FBWF_LIBRARY_FUNCTION_MISSING (-311001)
/* "FBWF is currently disabled, not enabled for next session or given volume
 * is not protected by FBWF." */
#define KX_FBWF_NOT_ENABLED (-311040)
/* "The given volume is not valid or not protected by FBWF." */
#define KX_FBWF_NOT_VALID_VOLUME (-311041)
/* "The given file is not valid, or not cached by FBWF." */
#define KX_FBWF_FILE_NOT_FOUND (-311042)
/* "Cannot commit given file, it may be in an exclusion path, renamed or not a
 * file exist on physical media." */
#define KX_FBWF_UNCOMMITABLE_FILE (-311043)
/* "The given file is write-proctected (e.g. on CD-ROM)." */
#define KX_FBWF_FILE_WRITE_PROTECTED (-311044)
/* "Cannot restore given file, it may be in an exclusion path, renamed or not
 * a file exist on physical media." */
#define KX_FBWF_UNRESTOREABLE_FILE (-311045)
/* "Want to restore a read-only file." */
#define KX_FBWF_FILE_READ_ONLY (-311046)
/* "File to restore does not in FBWF cache." */
#define KX_FBWF_FILE_NOT_IN_CACHE (-311047)
/* "Path want to remove does not in the exclusion list for next session." */
#define KX_FBWF_EXCLUSION_NOT_FOUND (-311048)
/* "Not enough memory to list all the cache entries." */
#define KX_FBWF_NOT_ENOUGH_MEMORY (-311049)
/* "Cannot find entry from cache." */
#define KX_FBWF_FIND_ENTRY_FAILURE (-311050)
/* "FBWF returned an unknown error." followed by the write filter's own
 * result code in parentheses, for example "(1359)". */
#define KX_FBWF_UNKNOWN_ERROR (-311051)

/* General failures of the library. */
/* "Invalid argument(s): " followed by what was wrong, for example "empty
 * volume name" or "size limit value is out of range". */
#define KX_FBWF_INVALID_ARGUMENT (-1967362033)
#define KX_FBWF_OUT_OF_RANGE (-1967362041)         /* "Out of range" */
#define KX_FBWF_OBJECT_ALREADY_EXISTS (-1967362039) /* "Object already exists" */
#define KX_FBWF_INVALID_OPERATION (-1967362034)    /* "Invalid operation" */
#define KX_FBWF_BUFFER_OVERFLOW (-1967362025)      /* "Buffer overflowed" */
#define KX_FBWF_ACCESS_DENIED (-1967362023)        /* "Access denied: " and the object */
#define KX_FBWF_INVALID_LOCALE (-1967362012)       /* "Invalid locale" */
#define KX_FBWF_INVALID_SEQUENCE (-1967362000)     /* "Invalid UTF8 encoding sequence" */
#define KX_FBWF_UNABLE_TO_CONVERT (-1967361996)    /* "Unable to convert." (text not representable) */
#define KX_FBWF_UNSPECIFIED (-1)                   /* "unspecified exception" */
/* Out of memory, in the library or in the host runtime. */
#define KX_FBWF_OUT_OF_MEMORY 2
/* Any other unexpected failure (E_FAIL). */
#define KX_FBWF_UNEXPECTED (-2147467259)

/* Other statuses: an operating-system failure mapped to a small positive code
 * (42 when it has no closer match), or an error code of the host runtime's
 * memory manager, returned unchanged. Unexpected failures of any kind leave
 * the error handle untouched and are recorded by the library's diagnostics. */

#ifdef __cplusplus
}
#endif

#endif /* RC_INVOKED */

#endif /* KXFBWFAPI_H */
