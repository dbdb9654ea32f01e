/* vara.h: the stand-in host runtime (vara.dll) for host programs and their
 * tests on a machine without the Quillon runtime.
 *
 * A Quillon program gets its string and array handles from the runtime it
 * runs in. A plain C or C++ program that calls kxfbwfapi.dll makes them here
 * instead, with the layouts of kxfbwfapi.h, and can check afterwards that it
 * freed every handle it made or received (VaraLiveHandles). Link
 * libvara.dll.a (MinGW) and keep vara.dll beside the program.
 *
 * The stand-in is for trying and testing only; a machine with the real
 * runtime never has it. Compiles as C89 and as C++. */
#ifndef VARA_H
#define VARA_H

#include "kxfbwfapi.h"

#ifdef VARA_BUILD
#define VARA_PUBLIC __declspec(dllexport)
#else
#define VARA_PUBLIC __declspec(dllimport)
#endif
#define VARA_CALL __cdecl

/* The runtime's error codes, the statuses a kx_fbwf_ function returns when
 * the runtime refuses while the library writes into a handle. */
#define VARA_INVALID_ARGUMENT 1
#define VARA_OUT_OF_MEMORY 2
#define VARA_INVALID_HANDLE 3 /* not a live handle of this runtime */

#ifdef __cplusplus
extern "C" {
#endif

/* The runtime's module, for SetVARAModule before the first kx_fbwf_ call. */
VARA_PUBLIC void* VARA_CALL VaraModule(void);

/* Strings. */

/* A new string handle holding text (its bytes up to the NUL, in the ANSI
 * code page); a null text gives the empty text. Null when memory runs out. */
VARA_PUBLIC KxHostString VARA_CALL VaraNewString(const char* text);
/* Copies the string's text into buffer, at most size - 1 bytes, and ends it
 * with a NUL (size 0: nothing is written). Returns the text's length in
 * bytes, size or more when the text was cut, or -1 when string is not a live
 * handle of this runtime. */
VARA_PUBLIC int32_t VARA_CALL VaraReadString(KxHostString string, char* buffer, int32_t size);
/* Makes the string the empty text, as an error handle must be before a call
 * whose description you want to tell apart: 0, or VARA_INVALID_HANDLE. */
VARA_PUBLIC int32_t VARA_CALL VaraClearString(KxHostString string);
/* 0, or VARA_INVALID_HANDLE. */
VARA_PUBLIC int32_t VARA_CALL VaraFreeString(KxHostString string);

/* Arrays, made with a count of 0, as the kx_fbwf_ queries want them. */

VARA_PUBLIC KxHostStringArray VARA_CALL VaraNewStringArray(void);
VARA_PUBLIC KxHostNumberArray VARA_CALL VaraNewNumberArray(void);
/* Frees every element handle, by the array's own count, then the array:
 * 0, or VARA_INVALID_HANDLE when the array or an element was not a live
 * handle (the others are freed all the same). */
VARA_PUBLIC int32_t VARA_CALL VaraFreeStringArray(KxHostStringArray array);
VARA_PUBLIC int32_t VARA_CALL VaraFreeNumberArray(KxHostNumberArray array);

/* Counters, for tests that prove a program leaks nothing. */

/* Handles alive in the runtime, however they were made: by the functions
 * above, or by kxfbwfapi.dll in your arrays. */
VARA_PUBLIC int32_t VARA_CALL VaraLiveHandles(void);
/* Blocks written outside their bounds: a program that wrote past a handle's
 * count, found when the block was moved or freed, or is checked now. */
VARA_PUBLIC int32_t VARA_CALL VaraDamagedBlocks(void);

#ifdef __cplusplus
}
#endif

#endif /* VARA_H */
