#include "kx/orka/osdep/LocalePictureToFormat.h"

#include <windows.h>

#include <cstring>

#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/OSException.h"

namespace kx::orka::osdep {

namespace {

// The conversion for a run of `length` copies of `letter`; null when the run
// means nothing, and an empty text for the letters that are skipped.
const wchar_t* ConversionOf(wchar_t letter, std::uint32_t length)
{
    static const struct {
        wchar_t letter;
        const wchar_t* byLength[4];
    } table[] = {
        {L'd', {L"%#d", L"%d", L"%a", L"%A"}},     {L'M', {L"%#m", L"%m", L"%b", L"%B"}},
        {L'y', {L"%#y", L"%y", nullptr, L"%Y"}},   {L'h', {L"%#I", L"%I", nullptr, nullptr}},
        {L'H', {L"%#H", L"%H", nullptr, nullptr}}, {L'm', {L"%#M", L"%M", nullptr, nullptr}},
        {L's', {L"%#S", L"%S", nullptr, nullptr}}, {L't', {L"%p", L"%p", nullptr, nullptr}},
    };
    for (const auto& row : table)
        if (row.letter == letter)
            return length <= 4 ? row.byLength[length - 1] : nullptr;
    return nullptr;
}

bool IsPictureLetter(wchar_t c)
{
    return c == L'd' || c == L'M' || c == L'y' || c == L'h' || c == L'H' || c == L'm' || c == L's' || c == L't';
}

// Text that wcsftime must print as it is.
void AppendLiteral(TaskWString& format, wchar_t c)
{
    if (c == L'%')
        format.Append(L"%%", 2);
    else
        format.Append(&c, 1);
}

} // namespace

TaskWString LocalePictureToFormat(const TaskWString& picture)
{
    TaskWString format;
    const std::uint32_t n = picture.Length();
    for (std::uint32_t i = 0; i < n;) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            // A literal runs to the next quote, or to the end of the picture.
            for (++i; i < n && picture[i] != L'\''; ++i)
                AppendLiteral(format, picture[i]);
            ++i;
        } else if (c == L'g') {
            ++i;
        } else if (IsPictureLetter(c)) {
            std::uint32_t run = 1;
            while (i + run < n && picture[i + run] == c)
                ++run;
            if (const wchar_t* conversion = ConversionOf(c, run))
                format.Append(conversion);
            i += run;
        } else {
            AppendLiteral(format, c);
            ++i;
        }
    }
    return format;
}

UserPictureFormat::UserPictureFormat(unsigned long item, const char* source, unsigned line)
    : item(item), source(source), line(line)
{
}

const TaskWString& UserPictureFormat::Get()
{
    char current[sizeof picture];
    const int count = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, current, sizeof current);
    if (count < 1)
        throw exception::WithLocation(WinError(), source, line);
    if (count != pictureBytes || std::memcmp(current, picture, static_cast<std::size_t>(count)) != 0) {
        // Through the code page, so that non-ASCII literals keep their meaning.
        format = LocalePictureToFormat(AnsiToWide(current, static_cast<std::uint32_t>(count - 1), ""));
        std::memcpy(picture, current, static_cast<std::size_t>(count));
        pictureBytes = count;
    }
    return format;
}

} // namespace kx::orka::osdep
