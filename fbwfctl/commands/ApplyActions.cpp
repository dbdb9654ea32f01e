/*
 * Builds the Actions that pair a Change record, used for reports and journals, with a callable
 * that makes one write-filter call through FbwfApi. The helpers fill the record: settings get
 * action "set" with no volume or path, and volume actions get no setting and a flag that goes from
 * `before` to its opposite. SettingAction, SettingValue and SetSettingValue select one of the four
 * settings by comparing its record name with strcmp. Volume actions capture the volume's argument
 * text by value, so the callable does not depend on the Volume passed in.
 */
#include "fbwfctl/commands/ApplyActions.h"

#include <cstring>

#include "common/Megabyte.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

using kx::common::kMegabyte;

// Gives the word used in the compression and pre-allocation descriptions.
const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

Change SettingChange(std::wstring description, const char* setting, ChangeValue kind, std::uint64_t before,
                     std::uint64_t after)
{
    // The two empty members are the volume and path, which a setting record leaves blank.
    return {std::move(description), "set", setting, {}, {}, kind, before, after};
}

Change FlagChange(std::wstring description, const char* setting, bool before, bool after)
{
    return SettingChange(std::move(description), setting, ChangeValue::Flag, before, after);
}

Change VolumeChange(std::wstring description, const char* action, const Volume& volume, const std::wstring& path,
                    bool before)
{
    // The new value is always the negation of `before`: protecting goes from false to true,
    // unprotecting and stopping an exclusion from true to false.
    return {std::move(description), action, nullptr, volume.Shown(), path, ChangeValue::Flag, before, !before};
}

} // namespace

Action EnableAction()
{
    // The record always claims the filter was off, whatever the session held, since the enable
    // pair is fixed.
    return {FlagChange(L"enable the write filter", "filterEnabled", false, true), [](FbwfApi& api) { api.Enable(); }};
}

Action DisableAction()
{
    return {FlagChange(L"disable the write filter", "filterEnabled", true, false), [](FbwfApi& api) { api.Disable(); }};
}

// A threshold that is not whole megabytes cannot be set again.
Action ThresholdAction(std::uint64_t before, std::uint64_t bytes)
{
    const Change change = SettingChange(L"set the cache threshold to " + ThresholdText(bytes), "cacheThresholdBytes",
                                        ChangeValue::Bytes, before, bytes);
    // With M as kMegabyte, 3M+1 bytes fails the remainder test, and 65536M fails the second test
    // because the count must fit the 16 bits SetCacheThreshold takes. Such a threshold still
    // yields an action with its record, so a plan can report it; the failure comes only when the
    // action is made.
    if (bytes % kMegabyte != 0 || bytes / kMegabyte > 0xFFFF)
        return {change, [=](FbwfApi&) {
                    throw ToolError(L"the write filter takes the threshold in megabytes: it cannot be set to " +
                                    std::to_wstring(bytes) + L" bytes.");
                }};
    // The checks above guarantee that the quotient fits, so the cast drops no bits.
    const std::uint16_t megabytes = static_cast<std::uint16_t>(bytes / kMegabyte);
    return {change, [=](FbwfApi& api) { api.SetCacheThreshold(megabytes); }};
}

Action CompressionAction(bool on)
{
    return {FlagChange(std::wstring(L"turn compression ") + OnOff(on), "compression", !on, on),
            [=](FbwfApi& api) { api.SetCompression(on); }};
}

Action PreallocationAction(bool on)
{
    return {FlagChange(std::wstring(L"turn pre-allocation ") + OnOff(on), "preallocation", !on, on),
            [=](FbwfApi& api) { api.SetPreallocation(on); }};
}

Action SettingAction(const char* setting, std::uint64_t before, std::uint64_t after)
{
    // Any name other than the first three is treated as "preallocation", so an unknown name
    // changes pre-allocation.
    if (std::strcmp(setting, "filterEnabled") == 0)
        return after != 0 ? EnableAction() : DisableAction();
    if (std::strcmp(setting, "cacheThresholdBytes") == 0)
        return ThresholdAction(before, after);
    if (std::strcmp(setting, "compression") == 0)
        return CompressionAction(after != 0);
    return PreallocationAction(after != 0);
}

std::uint64_t SettingValue(const GlobalSettings& settings, const char* setting)
{
    // Flags convert to 0 or 1; the threshold is returned in bytes as stored.
    if (std::strcmp(setting, "filterEnabled") == 0)
        return settings.filterEnabled;
    if (std::strcmp(setting, "cacheThresholdBytes") == 0)
        return settings.cacheThreshold;
    if (std::strcmp(setting, "compression") == 0)
        return settings.compression;
    return settings.preallocation;
}

void SetSettingValue(GlobalSettings& settings, const char* setting, std::uint64_t value)
{
    // Any nonzero value sets a flag; the threshold is stored as given, with no megabyte check.
    if (std::strcmp(setting, "filterEnabled") == 0)
        settings.filterEnabled = value != 0;
    else if (std::strcmp(setting, "cacheThresholdBytes") == 0)
        settings.cacheThreshold = value;
    else if (std::strcmp(setting, "compression") == 0)
        settings.compression = value != 0;
    else
        settings.preallocation = value != 0;
}

Action ProtectAction(const Volume& volume)
{
    // Copied out so that the lambda keeps only the text the write filter takes.
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"protect " + volume.Shown(), "protect", volume, {}, false),
            [=](FbwfApi& api) { api.AddVolume(name); }};
}

// The actions' names are those of removevolume's records.
Action UnprotectAction(const Volume& volume, bool dropExclusions)
{
    const std::wstring name = volume.Argument();
    // Both records say the volume was protected before; the action name depends on
    // `dropExclusions`, and so does the flag passed to RemoveVolume.
    return {VolumeChange(L"unprotect " + volume.Shown() +
                             (dropExclusions ? L" and drop its exclusions" : L", keeping its exclusions"),
                         dropExclusions ? "unprotectAndDropExclusions" : "unprotect", volume, {}, true),
            [=](FbwfApi& api) { api.RemoveVolume(name, dropExclusions); }};
}

Action ExcludeAction(const Volume& volume, const std::wstring& path)
{
    const std::wstring name = volume.Argument();
    // Only the description uses Printable; the exclusion call gets the raw path.
    return {VolumeChange(L"exclude " + Printable(path) + L" on " + volume.Shown(), "addExclusion", volume, path, false),
            [=](FbwfApi& api) { api.AddExclusion(name, path); }};
}

Action StopExcludingAction(const Volume& volume, const std::wstring& path)
{
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"stop excluding " + Printable(path) + L" on " + volume.Shown(), "removeExclusion", volume,
                         path, true),
            [=](FbwfApi& api) { api.RemoveExclusion(name, path); }};
}

} // namespace fbwfctl
