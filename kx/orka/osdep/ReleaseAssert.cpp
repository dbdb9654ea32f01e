#include "kx/orka/osdep/ReleaseAssert.h"

#include <windows.h>

#include <process.h>

#include "hostlink/ShowMessageBox.h"
#include "kx/orka/FormatText.h"
#include "kx/orka/exception/Exception.h"
#include "kx/orka/osdep/RegKey.h"
#include "kx/orka/osdep/ReportSettings.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/orka/osdep/WriteEventLogEntry.h"

namespace kx::orka::osdep {

namespace {

struct ReportSettings {
    std::uint32_t mode = ReportNothing;
    std::uint32_t logCapacity = kDefaultLogCapacity;
};

// Read on every report, so a change takes effect with the next one. A value
// that is missing or not a four-byte REG_DWORD leaves its default.
ReportSettings ReadSettings() noexcept
{
    ReportSettings settings;
    try {
        const RegKey key(RegKey::Root::LocalMachine, TaskWString(kReportSettingsKey), true, false);
        settings.mode = key.GetDWORD(kReportModeValue);
        if (settings.mode == WriteLog)
            settings.logCapacity = key.GetDWORD(kLogCapacityValue);
    } catch (...) {
        // Whatever was read before the failure stands.
    }
    return settings;
}

const char* OrUnknown(const char* text)
{
    return text ? text : "???";
}

struct BoxArguments {
    HWND owner;
    const char* text;
    const char* caption;
    UINT style;
};

unsigned __stdcall RunMessageBox(void* arguments)
{
    const BoxArguments& box = *static_cast<const BoxArguments*>(arguments);
    return static_cast<unsigned>(hostlink::ShowMessageBox(box.owner, box.text, box.caption, box.style));
}

} // namespace

std::int32_t ReportUnexpectedException(const std::exception& caught, const char* file, std::int32_t line) noexcept
{
    char text[1024];
    if (const auto* own = dynamic_cast<const exception::Exception*>(&caught)) {
        FormatInto(text,
                   "\n        Unexpected kx::orka::exception caught \n"
                   "        Thrown From File: %s\n"
                   "        Thrown From Line:%lu\n\n"
                   "        Description: %s\n",
                   OrUnknown(own->GetFile()), static_cast<unsigned long>(own->GetLine()), OrUnknown(own->what()));
    } else {
        FormatInto(text, "\n        Unexpected std::exception caught \n        Description: %s\n",
                   OrUnknown(caught.what()));
    }
    ReleaseAssert(text, file, line);
    return exception::GetErrorCodeOf(caught);
}

void ReleaseAssert(const char* message, const char* file, std::int32_t line) noexcept
{
    const ReportSettings settings = ReadSettings();
    if (settings.mode != ShowBox && settings.mode != WriteLog)
        return;

    if (settings.mode == WriteLog) {
        WriteEventLogEntry(OrUnknown(message), OrUnknown(file), line, settings.logCapacity);
        return;
    }

    // The executable's path, not this library's; a path longer than the
    // buffer is cut (older systems leave it unterminated then).
    char module[MAX_PATH];
    const bool named = GetModuleFileNameA(nullptr, module, MAX_PATH) != 0;
    module[MAX_PATH - 1] = '\0';
    char text[1000];
    FormatInto(text,
               "An unexpected condition occurred. Contact Velmora with this information.\n"
               "    Module: %s:\n"
               "    File: %s\n"
               "    Line: %d\n\n"
               "    Message: %s\n",
               named ? module : "<unknown>", OrUnknown(file), static_cast<int>(line), OrUnknown(message));
    MessageBoxOnThread(nullptr, text, "Unexpected Program Condition!",
                       MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_SERVICE_NOTIFICATION);
}

// The box runs on a thread of its own, so the caller's thread shows no window
// and pumps no messages of its own while the box is up.
int MessageBoxOnThread(HWND__* owner, const char* text, const char* caption, unsigned int style) noexcept
{
    BoxArguments arguments{owner, text, caption, style};
    const UniqueKernelHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &RunMessageBox, &arguments, 0, nullptr)));
    if (!thread)
        return 0;
    WaitForSingleObject(thread.Get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeThread(thread.Get(), &exitCode);
    return static_cast<int>(exitCode);
}

} // namespace kx::orka::osdep
