/*
 * Shows the text in a task-modal message box with no owner window, then ends the process with exit
 * code 1.
 */
#include "hostlink/FatalExit.h"

#include <windows.h>

#include "hostlink/ShowMessageBox.h"

namespace hostlink {

void FatalExit(const char* text)
{
    ShowMessageBox(nullptr, text, "Fatal Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
    ExitProcess(1);
}

} // namespace hostlink
