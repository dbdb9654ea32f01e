#pragma once
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// A locale's date or time picture (d, MM, yyyy, h, tt, 'literal' ...) as a
// wcsftime format. Letter runs of lengths without a meaning vanish; a
// percent sign of the picture stays a percent sign of the text.
TaskWString LocalePictureToFormat(const TaskWString& picture);

// The user's picture of a locale item (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT)
// as a wcsftime format, read at every call, so that a change of the regional
// settings shows at the next one, and translated again only when its text
// changed. `source` and `line` name the owner in a WinError. One thread at a
// time.
class UserPictureFormat {
public:
    UserPictureFormat(unsigned long item, const char* source, unsigned line);
    const TaskWString& Get();

private:
    unsigned long item;
    const char* source;
    unsigned line;
    char picture[512];    // the text last translated, with its NUL
    int pictureBytes = 0; // none yet
    TaskWString format;
};

} // namespace kx::orka::osdep
