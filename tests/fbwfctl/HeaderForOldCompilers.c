/* The public header as the compilers of the write filter's era see it: C90,
 * and Visual C++ before 2010, which has no <stdint.h> (the build puts a
 * stdint.h that stops the compilation first on the include path) but sized
 * integer types of its own. */
#define _MSC_VER 1500
#define __int8 char
#define __int16 short
#define __int32 int
#define __int64 long long

#include "kxfbwfapi.h"

/* The header's own types have the widths its layouts need. */
typedef char Uint8Check[sizeof(uint8_t) == 1 ? 1 : -1];
typedef char Uint16Check[sizeof(uint16_t) == 2 ? 1 : -1];
typedef char Int32Check[sizeof(int32_t) == 4 && (int32_t)-1 < 0 ? 1 : -1];
typedef char Uint32Check[sizeof(uint32_t) == 4 && (uint32_t)-1 > 0 ? 1 : -1];
typedef char Uint64Check[sizeof(uint64_t) == 8 && (uint64_t)-1 > 0 ? 1 : -1];

/* The size of a number array's block with two elements, for the test. */
int HeaderForOldCompilersBlockSize(void)
{
    return (int)(offsetof(KxHostNumberArrayBlock, elements) + 2 * sizeof(uint64_t));
}

/* The status names as the old compilers see them. */
const char* StatusNameForOldCompilers(int32_t status)
{
    return KxFbwfStatusName(status);
}
