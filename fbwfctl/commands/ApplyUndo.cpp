#include "fbwfctl/commands/ApplyUndo.h"

#include <cstring>
#include <map>
#include <optional>

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

namespace {

bool Is(const Change& change, const char* action)
{
    return std::strcmp(change.action, action) == 0;
}

// A record names its volume as tables show it: a drive letter, else the
// write filter's name.
Volume VolumeOf(const VolumeMap& map, const Change& change)
{
    return map.Resolve(change.volume).value_or(map.Identify(change.volume));
}

// The machine as the undo finds it. Each volume's listed exclusions are
// keyed once, when a change first asks for them: asking anew for every
// change would make undoing N changes take time in proportion to N squared.
struct Now {
    bool filterOn = false; // in the current session
    SessionConfig next;
    std::map<const VolumeConfig*, NameSet> listed;
};

std::optional<Now> ReadNow(FbwfApi& api, const VolumeMap& map, const std::vector<Change>& made)
{
    std::vector<Volume> volumes;
    for (const Change& change : made)
        if (!change.volume.empty() && !HoldsVolume(volumes, VolumeOf(map, change)))
            volumes.push_back(VolumeOf(map, change));
    try {
        return Now{
            api.GetGlobalSettings(Session::Current).filterEnabled, ReadSession(api, map, Session::Next, volumes), {}};
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

bool IsProtected(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* found = FindVolume(next, volume);
    return found && found->isProtected;
}

std::vector<std::wstring> Listed(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* found = FindVolume(next, volume);
    return found && found->isProtected && found->exclusions ? *found->exclusions : std::vector<std::wstring>();
}

bool IsListed(Now& now, const Volume& volume, const std::wstring& path)
{
    const VolumeConfig* found = FindVolume(now.next, volume);
    if (!found || !found->isProtected || !found->exclusions)
        return false;
    auto keyed = now.listed.find(found);
    if (keyed == now.listed.end())
        keyed = now.listed.emplace(found, NameSet(*found->exclusions)).first;
    return keyed->second.Holds(path);
}

// Whether the next session still shows the change. An exclusion's removal
// from a volume that is not protected cannot be seen, and counts as made.
bool StillMade(const VolumeMap& map, const Change& change, Now& now)
{
    if (Is(change, "set"))
        return SettingValue(now.next.settings, change.setting) == change.after;
    const Volume volume = VolumeOf(map, change);
    if (Is(change, "protect"))
        return IsProtected(now.next, volume);
    if (Is(change, "unprotect") || Is(change, "unprotectAndDropExclusions"))
        return !IsProtected(now.next, volume);
    const bool listed = IsListed(now, volume, change.path);
    if (Is(change, "addExclusion"))
        return listed;
    if (Is(change, "removeExclusion"))
        return !listed;
    return false;
}

// The undo of one volume's added exclusions. With the filter on now, each is
// removed. Otherwise FBWF removes none, so the volume is unprotected with its
// exclusions and protected again with every exclusion it lists now that the
// apply did not add: once, whatever their number (UWF takes that too).
std::vector<Action> AdditionsUndo(const Volume& volume, const std::vector<std::wstring>& added,
                                  const std::vector<std::wstring>& listed, bool filterOn)
{
    const NameSet listedSet(listed), addedSet(added);
    std::vector<Action> undo;
    if (filterOn) {
        for (auto path = added.rbegin(); path != added.rend(); ++path)
            if (listedSet.Holds(*path))
                undo.push_back(StopExcludingAction(volume, *path));
        return undo;
    }
    bool anyListed = false;
    for (const std::wstring& path : added)
        anyListed = anyListed || listedSet.Holds(path);
    if (!anyListed)
        return undo;
    undo.push_back(UnprotectAction(volume, true));
    undo.push_back(ProtectAction(volume));
    for (const std::wstring& path : listed)
        if (!addedSet.Holds(path))
            undo.push_back(ExcludeAction(volume, path));
    return undo;
}

std::vector<std::wstring> AddedTo(const VolumeMap& map, const std::vector<Change>& made, const Volume& volume)
{
    std::vector<std::wstring> added;
    for (const Change& change : made)
        if (Is(change, "addExclusion") && SameVolume(VolumeOf(map, change), volume))
            added.push_back(change.path);
    return added;
}

// The exclusions a volume had when the apply found it.
std::vector<std::wstring> FoundExclusions(const StartState& start, const Volume& volume)
{
    const VolumeConfig* found = FindVolume(start.next, volume);
    return found && found->exclusions ? *found->exclusions : std::vector<std::wstring>();
}

// The undo of one change, or of every addition to its volume at its newest.
// A setting may change twice (the filter enabled first and disabled last),
// so the undo of a setting counts as made for the older changes.
std::vector<Action> UndoOf(const VolumeMap& map, const StartState& start, const std::vector<Change>& made,
                           const Change& change, std::optional<Now>& now, std::vector<Volume>& volumesDone)
{
    if (Is(change, "readNextSession") || (now && !Is(change, "addExclusion") && !StillMade(map, change, *now)))
        return {};
    if (Is(change, "set")) {
        if (now)
            SetSettingValue(now->next.settings, change.setting, change.before);
        return {SettingAction(change.setting, change.after, change.before)};
    }
    const Volume volume = VolumeOf(map, change);
    if (Is(change, "protect"))
        return {UnprotectAction(volume, false)};
    if (Is(change, "unprotect") || Is(change, "unprotectAndDropExclusions")) {
        std::vector<Action> undo{ProtectAction(volume)};
        if (Is(change, "unprotectAndDropExclusions"))
            for (const std::wstring& path : FoundExclusions(start, volume))
                undo.push_back(ExcludeAction(volume, path));
        return undo;
    }
    if (Is(change, "removeExclusion"))
        return {ExcludeAction(volume, change.path)};
    if (HoldsVolume(volumesDone, volume))
        return {};
    volumesDone.push_back(volume);
    const std::vector<std::wstring> added = AddedTo(map, made, volume);
    // Where the machine cannot be read, it is taken to be as the apply left it.
    if (!now)
        return AdditionsUndo(volume, added, Union(FoundExclusions(start, volume), added), start.filterOnNow);
    return AdditionsUndo(volume, added, Listed(now->next, volume), now->filterOn);
}

} // namespace

UndoReport UndoChanges(FbwfApi& api, const VolumeMap& map, const StartState& start, const std::vector<Change>& made,
                       const std::function<void(const Change&)>& undone)
{
    UndoReport report;
    std::optional<Now> now = ReadNow(api, map, made);
    std::vector<Volume> volumesDone;
    for (auto change = made.rbegin(); change != made.rend(); ++change)
        for (const Action& undo : UndoOf(map, start, made, *change, now, volumesDone)) {
            try {
                undo.make(api);
                report.undone.push_back(undo.record);
                undone(undo.record);
            } catch (const ToolError& failure) {
                report.failed.push_back({undo.record, failure.Message()});
            }
        }
    if (report.failed.empty())
        return report;
    std::optional<Now> after = ReadNow(api, map, made);
    report.staysKnown = after.has_value();
    if (after)
        for (const Change& change : made)
            if (!Is(change, "readNextSession") && StillMade(map, change, *after))
                report.stay.push_back(change);
    return report;
}

} // namespace fbwfctl
