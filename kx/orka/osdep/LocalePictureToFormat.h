#pragma once
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// A locale's date or time picture (d, MM, yyyy, h, tt, 'literal' ...) as a
// wcsftime format. Letter runs of lengths without a meaning vanish; a
// percent sign of the picture stays a percent sign of the text.
TaskWString LocalePictureToFormat(const TaskWString& picture);

// The user's picture of a locale item (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT)
// as a wcsftime format; `source` and `line` name the caller in a WinError.
TaskWString GetUserPictureFormat(unsigned long item, const char* source, unsigned line);

} // namespace kx::orka::osdep
