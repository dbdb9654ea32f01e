/*
 * Builds WbemObject instances of the namespace's classes from one Machine. InstancesOf picks a
 * builder by class name, and each builder makes an instance from the class's schema and sets its
 * properties from the machine's values for each session. Nothing is cached: every call rebuilds
 * the objects from the machine it is given, so a lookup after a change sees that change.
 * ExcludedFile and OverlayFileObject build the embedded objects that methods put in their out
 * parameters.
 */
#include "Instances.h"

#include <algorithm>

namespace uwfsim {

namespace {

ComRef<WbemObject> Instance(const wchar_t* className)
{
    // FindClass's result is dereferenced without a check, so className must be a class the schema
    // defines; every caller in this file passes a classes:: name.
    return WbemObject::InstanceOf(*FindClass(className));
}

// Keeps the bits for the signed 32-bit value the properties are stored as: 3000000000 comes out as
// -1294967296.
std::int32_t AsInt(std::uint32_t number)
{
    return static_cast<std::int32_t>(number);
}

ComRef<WbemObject> Filter(const Machine& machine)
{
    ComRef<WbemObject> filter = Instance(classes::kFilter);
    // The single instance's Id is the class name itself.
    filter->Set(L"Id", Variant::Text(classes::kFilter));
    filter->Set(L"CurrentEnabled", Variant::Bool(machine.filter.current));
    filter->Set(L"NextEnabled", Variant::Bool(machine.filter.next));
    return filter;
}

ComRef<WbemObject> Overlay(const Machine& machine)
{
    ComRef<WbemObject> overlay = Instance(classes::kOverlay);
    const std::uint32_t used = ConsumptionMb(machine);
    // A negative maximum size is clamped to 0 before it goes unsigned. AvailableSpace is size
    // minus used, floored at 0: with a size of 1024 MB and 1500 MB used, it reports 0 instead of
    // wrapping around.
    const std::uint32_t size = static_cast<std::uint32_t>(std::max(machine.maximumSizeMb.current, 0));
    overlay->Set(L"Id", Variant::Text(classes::kOverlay));
    overlay->Set(L"OverlayConsumption", Variant::Int(AsInt(used)));
    overlay->Set(L"AvailableSpace", Variant::Int(AsInt(size > used ? size - used : 0)));
    overlay->Set(L"CriticalOverlayThreshold", Variant::Int(AsInt(machine.criticalMb)));
    overlay->Set(L"WarningOverlayThreshold", Variant::Int(AsInt(machine.warningMb)));
    return overlay;
}

void AddVolumes(const Machine& machine, std::vector<ComRef<WbemObject>>& instances)
{
    // A volume the machine has no settings for shows the defaults of a fresh VolumeSettings:
    // unprotected and bound by drive letter.
    const VolumeSettings fresh{};
    for (const ComputerVolume& volume : ComputerVolumes()) {
        const VolumeSettings* found = FindSettings(machine, volume.letter);
        const VolumeSettings& settings = found ? *found : fresh;
        // Each volume gets two instances in order: the current session (TRUE) first, then the next
        // (FALSE). Each value is picked with Sessions::In.
        for (const bool current : {true, false}) {
            ComRef<WbemObject> instance = Instance(classes::kVolume);
            instance->Set(L"CurrentSession", Variant::Bool(current));
            instance->Set(L"DriveLetter", Variant::Text(volume.letter));
            instance->Set(L"VolumeName", Variant::Text(volume.volumeName));
            instance->Set(L"BindByDriveLetter", Variant::Bool(settings.bindByDriveLetter.In(current)));
            // CommitPending is reported FALSE in both sessions.
            instance->Set(L"CommitPending", Variant::Bool(false));
            instance->Set(L"Protected", Variant::Bool(settings.protection.In(current)));
            instances.push_back(std::move(instance));
        }
    }
}

void AddOverlayConfigs(const Machine& machine, std::vector<ComRef<WbemObject>>& instances)
{
    for (const bool current : {true, false}) {
        ComRef<WbemObject> config = Instance(classes::kOverlayConfig);
        config->Set(L"CurrentSession", Variant::Bool(current));
        // The overlay type goes through AsInt, while the maximum size is already signed.
        config->Set(L"Type", Variant::Int(AsInt(machine.overlayType.In(current))));
        config->Set(L"MaximumSize", Variant::Int(machine.maximumSizeMb.In(current)));
        instances.push_back(std::move(config));
    }
}

} // namespace

std::vector<ComRef<WbemObject>> InstancesOf(const ClassDef& def, const Machine& machine)
{
    std::vector<ComRef<WbemObject>> instances;
    // A class without a branch here gets an empty list.
    if (SameName(def.name, classes::kFilter))
        instances.push_back(Filter(machine));
    else if (SameName(def.name, classes::kOverlay))
        instances.push_back(Overlay(machine));
    else if (SameName(def.name, classes::kVolume))
        AddVolumes(machine, instances);
    else if (SameName(def.name, classes::kOverlayConfig))
        AddOverlayConfigs(machine, instances);
    // UWF_ExcludedFile and UWF_OverlayFile have none: methods hand them out.
    return instances;
}

ComRef<WbemObject> ExcludedFile(const std::wstring& path)
{
    ComRef<WbemObject> file = Instance(classes::kExcludedFile);
    file->Set(L"FileName", Variant::Text(path));
    return file;
}

ComRef<WbemObject> OverlayFileObject(const OverlayFile& overlayFile)
{
    ComRef<WbemObject> file = Instance(classes::kOverlayFile);
    file->Set(L"FileName", Variant::Text(overlayFile.path));
    file->Set(L"FileSize", Variant::UInt64(overlayFile.bytes));
    return file;
}

} // namespace uwfsim
