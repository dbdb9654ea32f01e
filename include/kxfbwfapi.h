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
 *    (see "Host handles"). Create them with the runtime's functions, pass
 *    valid handles (never null), read the results from them and free them
 *    yourself: the library resizes the handles you pass but never frees them.
 *  - The last argument of every kx_fbwf_ function is an error handle, a
 *    string handle. For the failures a function expects, it receives the
 *    failure's description (for example "The given volume is not valid or
 *    not protected by FBWF."). On success, and on a failure the function does
 *    not expect, the handle keeps what you put in it: pass an empty handle
 *    and an empty handle after a failure means "no description".
 *  - Before the first call, name the runtime module of your process with
 *    SetVARAModule (or a thread-local slot holding it with SetQNRTTLSIndex).
 *    Without either, the library looks for the runtime in the executable and
 *    then in the loaded vara.dll or rezade.dll.
 *
 * The header compiles as C (C99 or later) and as C++.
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
#include <stdint.h>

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

/* ---- Flags and the session selector ---------------------------------------
 *
 * A flag is passed as a pointer to one byte (the host's boolean). The byte
 * counts as true only when it equals 1; every other value is false. The
 * session selector is such a byte too: 1 selects the current session, any
 * other value the next session (the settings that apply after a restart). */
typedef uint8_t KxHostBool;
#define KX_FBWF_CURRENT_SESSION 1
#define KX_FBWF_NEXT_SESSION 0

/* ---- Filter and cache control (changes apply to the next session) -------- */

KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_enable(KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_disable(KxHostString error);
/* The overlay cache's size limit in megabytes; the write filter judges the
 * range (an out-of-range value gives KX_FBWF_INVALID_ARGUMENT). */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCacheSizeLimit(uint16_t sizeLimit, KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCacheCompress(const KxHostBool* enable, KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_setCachePreallocate(const KxHostBool* enable, KxHostString error);

/* ---- Volumes, exclusions and cached files ---------------------------------
 *
 * volume is a volume name such as "C:"; path is a path on that volume such
 * as "\Temp" or "\Data\log.txt". Both are passed to the write filter as they
 * are: an empty one gives KX_FBWF_INVALID_ARGUMENT. */

KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_addVolume(KxHostString volume, KxHostString error);
/* removeExclusions true: the volume's exclusion list is removed as well. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_removeVolume(KxHostString volume, const KxHostBool* removeExclusions,
                                                             KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_addExclusivePath(KxHostString volume, KxHostString path,
                                                                 KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_removeExclusivePath(KxHostString volume, KxHostString path,
                                                                    KxHostString error);
/* Writes a cached file through to the volume. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_commitFile(KxHostString volume, KxHostString path,
                                                           KxHostString error);
/* Discards a file's cached changes. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_restoreFile(KxHostString volume, KxHostString path,
                                                            KxHostString error);

/* ---- Queries ---------------------------------------------------------------
 *
 * Result arrays are resized and filled; an empty result leaves the array you
 * passed untouched, so pass arrays with a count of 0. Lists of names come
 * sorted case-insensitively and without duplicates. */

/* The exported name is spelled exactly so. Outputs, all for the session that
 * `session` selects: filter enabled (1 or 0); the cache threshold as the
 * write filter reports it, in bytes (kx_fbwf_setCacheSizeLimit takes
 * megabytes); compression and pre-allocation (1 or 0). */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getGlobalInfomation(const KxHostBool* session,
                                                                    KxHostBool* filterEnabled,
                                                                    uint64_t* cacheThreshold,
                                                                    KxHostBool* compression,
                                                                    KxHostBool* preallocation, KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getProtectedVolumes(const KxHostBool* session,
                                                                    KxHostStringArray volumes, KxHostString error);
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getExclusionsOfVolume(const KxHostBool* session, KxHostString volume,
                                                                      KxHostStringArray exclusions,
                                                                      KxHostString error);
/* Memory the overlay cache uses now, in bytes, for directory structures and
 * for file data. */
KXFBWFAPI_IMPORT int32_t KXFBWFAPI_CALL kx_fbwf_getCacheUsage(uint64_t* directoryUsage, uint64_t* fileDataUsage,
                                                              KxHostString error);
/* Every file in the overlay cache of every volume protected in the current
 * session, as four parallel arrays: element i of each describes entry i.
 * count is set to 0 first, then to the number of entries. */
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
