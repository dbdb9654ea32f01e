// logsettings: the machine's settings for the library's reports of
// unexpected conditions, shown and changed as the library reads them.
// Changing them is an administrator's change: the key is machine-wide.
#include <windows.h>

#include <optional>
#include <utility>

#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "kx/orka/osdep/ReportSettings.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

namespace osdep = kx::orka::osdep;

// Pairs each ReportMode with the word that --mode takes and the output shows.
struct ModeName {
    osdep::ReportMode mode;
    const wchar_t* name;
};
// Only these three numbers have names; any other stored number shows as none.
constexpr ModeName kModes[] = {{osdep::ReportNothing, L"none"}, {osdep::ShowBox, L"box"}, {osdep::WriteLog, L"log"}};

// What the key holds: a value the library takes (a REG_DWORD of four
// bytes), or nothing.
struct StoredSettings {
    // Empty when the value is missing, not a REG_DWORD, or not four bytes long. Otherwise it holds
    // the raw number, even one the library does not know.
    std::optional<std::uint32_t> mode;
    std::optional<std::uint32_t> capacity;
};

std::optional<std::uint32_t> StoredDword(HKEY key, const wchar_t* name)
{
    DWORD type = 0, value = 0, bytes = sizeof value;
    // A value longer than four bytes fails with ERROR_MORE_DATA, so it counts as unset, like a
    // missing value or one of another type.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof value)
        return std::nullopt;
    return value;
}

StoredSettings ReadStored()
{
    osdep::UniqueRegistryKey key;
    // A key that is missing or cannot be opened for reading leaves both values unset, so Show
    // gives the library's defaults.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, osdep::kReportSettingsPath, 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return {};
    return {StoredDword(key.Get(), osdep::kReportModeValue), StoredDword(key.Get(), osdep::kLogCapacityValue)};
}

[[noreturn]] void ThrowUnchanged(LONG error)
{
    // The message carries the registry call's status text. Access denied adds the hint to run as
    // an administrator, since the key is under HKEY_LOCAL_MACHINE.
    throw ToolError(std::wstring(L"cannot change the event-log settings in HKEY_LOCAL_MACHINE\\") +
                    osdep::kReportSettingsPath + L": " + SystemErrorText(static_cast<std::uint32_t>(error)) + L"." +
                    (error == ERROR_ACCESS_DENIED ? L" Run fbwfctl as an administrator." : L""));
}

void Store(const std::optional<std::uint32_t>& mode, const std::optional<std::uint32_t>& capacity)
{
    osdep::UniqueRegistryKey key;
    // Creates the key when it does not exist yet. It is opened only with KEY_SET_VALUE, as nothing
    // is read through it.
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, osdep::kReportSettingsPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
    if (result != ERROR_SUCCESS)
        ThrowUnchanged(result);
    // Only the values given are written, the mode before the capacity. An unset optional leaves
    // the stored value as it was.
    for (const auto& [name, value] : {std::pair{osdep::kReportModeValue, mode}, {osdep::kLogCapacityValue, capacity}}) {
        if (!value)
            continue;
        const DWORD data = *value;
        result = RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
        if (result != ERROR_SUCCESS)
            ThrowUnchanged(result);
    }
}

// The mode as the library acts on it: any other number reports nothing.
const wchar_t* EffectiveMode(const StoredSettings& stored)
{
    // An unset mode never equals a mode number, so it also gives none.
    for (const ModeName& mode : kModes)
        if (stored.mode == static_cast<std::uint32_t>(mode.mode))
            return mode.name;
    return L"none";
}

// The rows a log newly laid out keeps.
std::uint32_t EffectiveRows(const StoredSettings& stored)
{
    // An unset capacity takes the library default. A stored value above kMaxCapacity shows as
    // kMaxCapacity, since that is all a newly laid-out log keeps.
    const std::uint32_t rows = stored.capacity.value_or(osdep::kDefaultLogCapacity);
    return rows < osdep::eventlog::kMaxCapacity ? rows : osdep::eventlog::kMaxCapacity;
}

std::optional<std::uint32_t> ModeOption(const CommandContext& context)
{
    // Without --mode the stored mode stays as it is. The word must match exactly, so "Log" is
    // refused.
    const std::wstring* given = OptionValue(context, L"--mode");
    if (!given)
        return std::nullopt;
    for (const ModeName& mode : kModes)
        if (*given == mode.name)
            return mode.mode;
    ThrowUsage(context, L"--mode must be none, box or log, not \"" + *given + L"\".");
}

Json StoredJson(const std::optional<std::uint32_t>& value)
{
    // An unset value becomes JSON null, so the output tells unset apart from zero.
    return value ? Json(*value) : Json();
}

std::wstring StoredText(const std::optional<std::uint32_t>& value)
{
    return value ? std::to_wstring(*value) : std::wstring(L"not set");
}

void Show(CommandContext& context, const StoredSettings& stored)
{
    if (context.json) {
        // Shows both what the library acts on and the raw registry values, named as in the text
        // output.
        context.output.out.Write(JsonText({{"ok", true},
                                           {"mode", JsonString(EffectiveMode(stored))},
                                           {"rowCount", EffectiveRows(stored)},
                                           {"ShowReleaseAsserts", StoredJson(stored.mode)},
                                           {"ReleaseAssertLogFileSize", StoredJson(stored.capacity)}}));
        return;
    }
    context.output.out.Write(std::wstring(L"Reports of unexpected conditions (HKEY_LOCAL_MACHINE\\") +
                             osdep::kReportSettingsPath + L"):\n  mode  " + EffectiveMode(stored) +
                             L"  (ShowReleaseAsserts: " + StoredText(stored.mode) + L")\n  rows  " +
                             std::to_wstring(EffectiveRows(stored)) + L"  (ReleaseAssertLogFileSize: " +
                             StoredText(stored.capacity) + L")\n");
}

} // namespace

void RunLogSettings(CommandContext& context)
{
    const std::optional<std::uint32_t> mode = ModeOption(context);
    // 0 stands for no --rows; a given --rows must be from 1 to kMaxCapacity.
    const std::uint32_t rows = NumberOption(context, L"--rows", 0, 1, osdep::eventlog::kMaxCapacity);
    const std::optional<std::uint32_t> capacity = rows ? std::optional<std::uint32_t>(rows) : std::nullopt;
    // Without either option nothing is written, and the command only shows the settings.
    if (mode || capacity)
        Store(mode, capacity);
    // The settings are read back after storing, so the output shows what the key now holds.
    Show(context, ReadStored());
}

} // namespace fbwfctl
