/* A DLL that does nothing, with the imports of kxfbwfapi.dll: the floor of
 * loading the library is loading this and the write filter's library. */
#include <windows.h>
#include <objbase.h>

#include <stdlib.h>

/* Never called; it only makes the linker keep one import of each module. */
__declspec(dllexport) void KeepImports(void)
{
    RegCloseKey(NULL);
    CoTaskMemFree(malloc(1));
}
