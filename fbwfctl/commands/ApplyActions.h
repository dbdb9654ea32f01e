#pragma once
// The single write-filter calls that apply, its undo and recover make, each
// with the record that reports it.
#include <cstdint>
#include <functional>
#include <string>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/model/Change.h"

namespace fbwfctl {

struct Action {
    Change record;
    std::function<void(FbwfApi&)> make;
};

Action EnableAction();
Action DisableAction();
// The write filter reports bytes and takes megabytes.
Action ThresholdAction(std::uint64_t before, std::uint64_t bytes);
Action CompressionAction(bool on);
Action PreallocationAction(bool on);
// One of the four settings of a "set" record, by its name, from one value to
// the other.
Action SettingAction(const char* setting, std::uint64_t before, std::uint64_t after);
Action ProtectAction(const Volume& volume);
Action UnprotectAction(const Volume& volume, bool dropExclusions);
Action ExcludeAction(const Volume& volume, const std::wstring& path);
Action StopExcludingAction(const Volume& volume, const std::wstring& path);

// A setting's value in a session, by the name a record gives it; a flag as 0 or 1.
std::uint64_t SettingValue(const GlobalSettings& settings, const char* setting);
void SetSettingValue(GlobalSettings& settings, const char* setting, std::uint64_t value);

} // namespace fbwfctl
