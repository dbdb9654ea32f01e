#include "hostlink/FatalExit.h"

#include <windows.h>

namespace hostlink {

void FatalExit(const char* text)
{
    MessageBoxA(nullptr, text, "Fatal Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
    ExitProcess(1);
}

} // namespace hostlink
