/* Control interface of the simulated Unified Write Filter (uwfsim.dll).
 *
 * uwfsim.dll is an in-process COM server registered for CLSID_WbemLocator in
 * a test prefix (tools/wine-env.sh with KX_FILTER=uwf): the namespace
 * root\StandardCimv2\embedded is answered from a state file shared by every
 * process, every other namespace by Wine's own WMI. docs/uwf.md gives its
 * classes, methods and answers. Beside the COM entry points it exports these
 * cdecl functions for tests and for trying a UWF client on a machine without
 * the filter. Results are Win32 codes: 0 done, 87 a wrong argument, 1392 a
 * state file that is not one (UwfSim_ResetMachine starts afresh). */
#pragma once
#include <stddef.h> /* wchar_t in C */
#include <stdint.h>

#ifdef UWFSIM_BUILD
#define UWFSIM_API __declspec(dllexport)
#else
#define UWFSIM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Where the state file is, for this process; null or empty returns to the
 * default: the environment variable UWFSIM_STATE, read at each call, else
 * <common application data>\Velmora\UwfSimulator\state.txt. */
UWFSIM_API void __cdecl UwfSim_SetStatePath(const wchar_t* path);
/* The state file this process uses now, with its NUL, into `buffer`;
 * `characters` holds the buffer's length in characters on entry and the
 * length needed on return. 234 when it does not fit, 87 for a null length. */
UWFSIM_API uint32_t __cdecl UwfSim_GetStatePath(wchar_t* buffer, uint32_t* characters);

/* A fresh machine: UWF off in both sessions, no volume protected, no
 * exclusion, a RAM overlay of 1024 MB, thresholds 512 and 1024 MB, an empty
 * overlay, the caller an administrator, no planned failure. */
UWFSIM_API uint32_t __cdecl UwfSim_ResetMachine(void);
/* A restart: the next session's settings become current, the overlay
 * empties. The thresholds stay as they are. */
UWFSIM_API uint32_t __cdecl UwfSim_Restart(void);

/* The overlay's use, in megabytes (OverlayConsumption); a file written
 * afterwards adds its size. */
UWFSIM_API uint32_t __cdecl UwfSim_SetOverlayConsumption(uint32_t megabytes);
/* A program writes a file of `bytes` bytes at `path` (volume-relative, from
 * its backslash) on `volume` (C:, c:\ or its \\?\Volume{GUID}\ name): the
 * overlay holds it and its size counts in OverlayConsumption; written again,
 * its size is replaced. Below an exclusion of the current session it goes
 * to the volume instead and the overlay is unchanged. 1 UWF off in the
 * current session, 15 no such volume or not protected in the current
 * session, 87 a path that is not volume-relative. */
UWFSIM_API uint32_t __cdecl UwfSim_WriteOverlayFile(const wchar_t* volume, const wchar_t* path, uint64_t bytes);
/* The same write, telling in `where` (if not null) where it went:
 * UWFSIM_WRITTEN_TO_OVERLAY or UWFSIM_WRITTEN_THROUGH, to the volume below an
 * exclusion. */
#define UWFSIM_WRITTEN_TO_OVERLAY 0
#define UWFSIM_WRITTEN_THROUGH 1
UWFSIM_API uint32_t __cdecl UwfSim_WriteFile(const wchar_t* volume, const wchar_t* path, uint64_t bytes,
                                             uint32_t* where);

/* Whether the caller is an administrator (1, a fresh machine) or not (0):
 * then every change, and GetOverlayFiles, fails with WBEM_E_ACCESS_DENIED as
 * the HRESULT of ExecMethod; queries, GetObject, FindExclusion and
 * GetExclusions work. For every process on the machine. */
UWFSIM_API uint32_t __cdecl UwfSim_SetAdministrator(uint32_t isAdministrator);

/* The next `times` calls of `method` ("Class.Method", such as
 * "UWF_Volume.Protect", in any case), made by any process on the machine,
 * fail before doing anything: ExecMethod answers `code` as its HRESULT
 * (UWFSIM_FAIL_HRESULT, no out parameters), or answers S_OK with `code` as
 * the ReturnValue (UWFSIM_FAIL_RETURN_VALUE). times 0 drops the method's
 * plan; a new plan replaces the old one. 87 for a method the namespace
 * lacks, another kind, or a code of 0. */
#define UWFSIM_FAIL_HRESULT 0
#define UWFSIM_FAIL_RETURN_VALUE 1
UWFSIM_API uint32_t __cdecl UwfSim_FailCalls(const char* method, uint32_t kind, uint32_t code, uint32_t times);

#ifdef __cplusplus
}
#endif
