/* Control interface of the stand-in write filter (fbwflib.dll).
 *
 * The stand-in exports the 24 management functions of the real library and,
 * beside them, these cdecl functions for tests and for trying the library on
 * a machine without the write filter. They are not part of the real library.
 *
 * Two layers:
 *  - the simulated machine: a stateful write filter whose state lives in a
 *    file, so that separate processes see one machine;
 *  - scripts: per-process overrides of results and returned data, and a
 *    record of every call with its arguments, for tests. A scripted function
 *    returns what the script says and leaves the machine untouched.
 */
#pragma once
#include <stddef.h> /* wchar_t in C */
#include <stdint.h>

#ifdef FBWFSIM_BUILD
#define FBWFSIM_API __declspec(dllexport)
#else
#define FBWFSIM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The simulated machine ----
 *
 * It answers as Microsoft documents the filter on an embedded machine
 * (docs/write-filter.md has the rules, function by function). Every setting
 * (filter, volumes, exclusions, threshold, compression, pre-allocation)
 * changes the next session only; a restart makes it current and empties the
 * cache. Volumes, exclusions and the cache settings can be changed only
 * while the filter is enabled for the next session (else 1); an exclusion
 * can be removed only while the filter is on in the current session (else
 * 1), and 2 when the next session does not list it. The threshold is 16 to
 * 1024 MB (else 87); until set it is the platform's default, 64 MB (XP
 * Embedded) or 128 MB (Standard 7).
 *
 * Volumes: the machine's volumes are the computer's drives. Requests take a
 * drive letter (C:), the device name Windows maps it to (QueryDosDeviceW:
 * \Device\HarddiskVolume1) or its \\?\Volume{GUID}\ name, compared by
 * the volume they give; a name that gives none is 15. Answers name volumes
 * by device name, or by drive letter when the machine is set so.
 *
 * The cache: a volume is protected in the current session only while the
 * filter is on in it. Commit, restore and the find functions work on the
 * current session's cache (1 while the filter is off in it). FbwfFindFirst
 * takes the volume's cached files as they stand (2 when there are none);
 * FbwfFindNext walks that list, so files written or dropped meanwhile show
 * at the next FbwfFindFirst. A size answer (234) leaves the enumeration
 * where it stands. FbwfFindClose without an open enumeration is 1. A file
 * written below an exclusion of the current session goes to the volume, not
 * the cache; a write that would take the cache past the current threshold is
 * refused (112) and caches nothing. Committing to a read-only volume is 19.
 * The volume underneath is the computer's drive: restoring a path not
 * cached is 5 when the drive holds such a file, else 2 (a folder or nothing).
 * Subst and network drives are no volumes (15).
 * A corrupt state file, or one larger than FBWFSIM_STATE_LIMIT_BYTES, makes
 * every call answer 1392 until FbwfSim_ResetMachine; a change that would
 * make the state larger than that is refused with 223 (ERROR_FILE_TOO_LARGE)
 * and changes nothing. */
#define FBWFSIM_STATE_LIMIT_BYTES (64u * 1024u * 1024u)

/* Where the state file is; set before the first call of the process.
 * Default: the environment variable FBWFSIM_STATE, else
 * <common application data>\Velmora\FbwfSimulator\state.txt. */
FBWFSIM_API void __cdecl FbwfSim_SetStatePath(const wchar_t* path);
/* The state file this process uses now, with its NUL, into `buffer`;
 * `characters` holds the buffer's length in characters on entry and the
 * length needed on return. 234 when it does not fit, 0 done. */
FBWFSIM_API uint32_t __cdecl FbwfSim_GetStatePath(wchar_t* buffer, uint32_t* characters);
/* A fresh machine: filter off, nothing protected, defaults everywhere (XP
 * Embedded, no read-only volume), volumes answered in the form
 * FBWFSIM_VOLUME_NAMES gives. */
FBWFSIM_API uint32_t __cdecl FbwfSim_ResetMachine(void);
/* A restart: the next-session settings become current, the overlay empties. */
FBWFSIM_API uint32_t __cdecl FbwfSim_Restart(void);
/* A program writes a file on a volume protected in the current session
 * (size in bytes, open handles): it goes into the overlay cache or, below an
 * exclusion of the current session, through to the volume; `*where` (when
 * not null) tells which. Writing a cached file again replaces its size and
 * handle count. Results: 1 filter off, 15 volume not protected, 87 empty
 * name, 112 (ERROR_DISK_FULL) the cache would pass its threshold: nothing
 * is cached, 19 a write through to a read-only volume, 0 done. */
#define FBWFSIM_WRITTEN_TO_CACHE 0
#define FBWFSIM_WRITTEN_THROUGH 1
FBWFSIM_API uint32_t __cdecl FbwfSim_WriteFile(const wchar_t* volume, const wchar_t* path, uint32_t size,
                                               uint32_t openHandles, uint32_t* where);
/* FbwfSim_WriteFile of a path that is not cached yet, saying what the
 * program wrote: a file the volume underneath holds too (what
 * FbwfSim_WriteFile writes), a file created under protection, which the
 * media do not have, or a folder created under protection. The overlay lists
 * all three; only the first can be committed (the others: 1), restoring a
 * new file is 1 and a folder 2. A path already cached keeps what it is.
 * 87 for another kind. */
#define FBWFSIM_CHANGED_FILE 0
#define FBWFSIM_NEW_FILE 1
#define FBWFSIM_NEW_FOLDER 2
FBWFSIM_API uint32_t __cdecl FbwfSim_WriteItem(const wchar_t* volume, const wchar_t* path, uint32_t size,
                                               uint32_t openHandles, uint32_t kind, uint32_t* where);
/* FbwfSim_WriteFile without telling where the file went. */
FBWFSIM_API uint32_t __cdecl FbwfSim_CacheFile(const wchar_t* volume, const wchar_t* path, uint32_t size,
                                               uint32_t openHandles);
/* One file for FbwfSim_CacheFiles. */
typedef struct FbwfSimCachedFile {
    const wchar_t* volume;
    const wchar_t* path;
    uint32_t size;
    uint32_t openHandles;
} FbwfSimCachedFile;
/* Puts `count` files into the overlay cache with one update of the state
 * file, as FbwfSim_CacheFile would one after another. All or nothing: when
 * the filter refuses a file, none is cached, its result is returned and
 * `*refused` (when not null) holds its index. 87 for null `files` with a
 * count above 0. */
FBWFSIM_API uint32_t __cdecl FbwfSim_CacheFiles(const FbwfSimCachedFile* files, uint32_t count, uint32_t* refused);
/* Marks a cached file read-only (restore then gives 6009). */
FBWFSIM_API uint32_t __cdecl FbwfSim_SetReadOnly(const wchar_t* volume, const wchar_t* path, uint32_t readOnly);
/* The read-only marks, handed over as FbwfGetVolumeList hands its list (a
 * size in bytes; 234 and the size needed when it falls short; an empty list
 * answers 0 and a size of 0; 87 for a null size): the cached files marked
 * read-only, as pairs of names, the volume then the path, each ended by a
 * NUL, in the order the files were first written; and the volumes whose
 * media are read-only. Volumes are named as the machine answers. */
FBWFSIM_API uint32_t __cdecl FbwfSim_GetReadOnlyFiles(void* buffer, uint32_t* size);
FBWFSIM_API uint32_t __cdecl FbwfSim_GetReadOnlyVolumes(void* buffer, uint32_t* size);
/* The folders in the overlay cache (FBWFSIM_NEW_FOLDER), handed over as
 * FbwfSim_GetReadOnlyFiles hands its pairs of volume and path: the write
 * filter's own listing does not tell a folder from a file, and the media
 * underneath do not hold what was created under protection. */
FBWFSIM_API uint32_t __cdecl FbwfSim_GetCachedFolders(void* buffer, uint32_t* size);

/* The next `times` calls of `function` (a management function's name, such
 * as "FbwfEnableFilter", in any case), made by any process on this machine,
 * answer the Windows error `code` and do nothing else; a script of the
 * calling process comes first. times 0 drops the function's plan; a new plan
 * replaces the old one. The plans live in a file beside the state file
 * (<state>.failures) until used up or FbwfSim_ResetMachine. 87 for another
 * name or a code of 0. */
FBWFSIM_API uint32_t __cdecl FbwfSim_FailCalls(const char* function, uint32_t code, uint32_t times);
/* Marks a volume's media read-only (1) or writable (0): committing a file
 * to it is 19 (ERROR_WRITE_PROTECT). Any volume of the computer, protected
 * or not: 87 empty name, 15 no such volume, 0 done. */
FBWFSIM_API uint32_t __cdecl FbwfSim_SetVolumeReadOnly(const wchar_t* volume, uint32_t readOnly);
/* Takes a volume's drive letter away (1), as when its drive is unplugged,
 * or gives it back (0). Meanwhile the letter names no volume (15), and the
 * machine answers with the volume's device name, which requests may use to
 * reach what the machine holds for it (its protection, exclusions, cache).
 * Any volume of the computer: 87 empty name, 15 no such volume, 0 done. */
FBWFSIM_API uint32_t __cdecl FbwfSim_SetVolumeUnplugged(const wchar_t* volume, uint32_t unplugged);
/* The platform the machine stands for, which gives a cache threshold never
 * set its default: XP Embedded 64 MB (a fresh machine), 32-bit Standard 7
 * 128 MB. 87 for another value, 0 done. */
#define FBWFSIM_PLATFORM_XPE 0
#define FBWFSIM_PLATFORM_STANDARD7 1
FBWFSIM_API uint32_t __cdecl FbwfSim_SetPlatform(uint32_t platform);

/* The form in which the machine names volumes in its answers
 * (FbwfGetVolumeList): device names such as \Device\HarddiskVolume1, as
 * the filter on a real device does, or drive letters such as C:. Requests
 * take either form, and \\?\Volume{GUID}\, whatever the setting. A fresh
 * or reset machine answers in the form the environment variable
 * FBWFSIM_VOLUME_NAMES gives ("device" or "letter"), by default device.
 * 87 for another value, 0 done. */
#define FBWFSIM_NAMES_DEVICE 0
#define FBWFSIM_NAMES_LETTER 1
FBWFSIM_API uint32_t __cdecl FbwfSim_SetVolumeNameForm(uint32_t form);
/* The form the machine answers in now, into `*form`; 87 for null. */
FBWFSIM_API uint32_t __cdecl FbwfSim_GetVolumeNameForm(uint32_t* form);

/* ---- Scripts and call records (this process only) ---- */

/* While on (1), FbwfFindFirst finds no memory for an enumeration's buffers
 * and answers 8 (ERROR_NOT_ENOUGH_MEMORY) for a volume with cached files.
 * This process only; FbwfSim_ClearScripts turns it off. */
FBWFSIM_API void __cdecl FbwfSim_SetFindMemoryShort(uint32_t isShort);

/* Forgets every script and every call record, and turns the memory switch
 * above off. */
FBWFSIM_API void __cdecl FbwfSim_ClearScripts(void);
/* Every later call of `function` returns `result` and does nothing else. */
FBWFSIM_API void __cdecl FbwfSim_ScriptResult(const char* function, uint32_t result);
/* Only the nth call of `function` (1-based, counted since the last clear)
 * returns `result`; the other calls behave as before. */
FBWFSIM_API void __cdecl FbwfSim_ScriptResultOnCall(const char* function, uint32_t nth, uint32_t result);
/* FbwfIsFilterEnabled, FbwfIsCompressionEnabled or
 * FbwfIsCachePreAllocationEnabled reports these flags and returns 0. */
FBWFSIM_API void __cdecl FbwfSim_ScriptFlags(const char* function, uint32_t current, uint32_t next);
/* FbwfGetMemoryUsage reports this record and returns 0. */
FBWFSIM_API void __cdecl FbwfSim_ScriptMemoryUsage(uint32_t currentThreshold, uint32_t nextThreshold,
                                                   uint32_t directoryUsage, uint32_t fileDataUsage);
/* FbwfGetVolumeList or FbwfGetExclusionList: the size query answers 234 with
 * `reportedSize` (or 0 and no data when reportedSize is 0); the fetch copies
 * min(byteCount, size passed in) bytes of `bytes` and returns 0. */
FBWFSIM_API void __cdecl FbwfSim_ScriptList(const char* function, const void* bytes, uint32_t byteCount,
                                            uint32_t reportedSize);
/* Appends a raw record to the scripted find sequence of `volume`: its size
 * query answers 234 with `reportedSize`, its fetch copies
 * min(byteCount, size passed in + 2) bytes. Once any volume has a scripted
 * sequence, the find functions serve scripts only: a volume without one
 * answers 2 (no cached file), the end of a sequence answers 18. */
FBWFSIM_API void __cdecl FbwfSim_ScriptCacheRecord(const wchar_t* volume, const void* bytes, uint32_t byteCount,
                                                   uint32_t reportedSize);

/* What one call received. Texts are cut to 259 characters. */
typedef struct FbwfSimCall {
    wchar_t text1[260];  /* first string argument (volume), "" if none or null */
    wchar_t text2[260];  /* second string argument (path), "" if none or null */
    uint32_t number;     /* numeric argument (threshold, flag, current-session flag) */
    uint32_t sizeIn;     /* *size on entry, for the list and find functions */
    uint32_t bufferNull; /* 1 when the buffer argument was null */
    uint32_t result;     /* what the call returned */
} FbwfSimCall;

/* Calls of `function` since the last clear. */
FBWFSIM_API uint32_t __cdecl FbwfSim_CallCount(const char* function);
/* The nth call (1-based) of `function`; 0 when there is no such call. */
FBWFSIM_API uint32_t __cdecl FbwfSim_GetCall(const char* function, uint32_t nth, FbwfSimCall* call);

#ifdef __cplusplus
}
#endif
