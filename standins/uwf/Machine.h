// The simulated machine's write filter: what it holds for the current and
// the next session, the overlay, who the caller is, and the failures planned
// for the next calls of a method. A restart makes the next session current
// and empties the overlay.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uwfsim {

template <class T>
struct Sessions {
    T current;
    T next;
    T& In(bool currentSession) { return currentSession ? current : next; }
    const T& In(bool currentSession) const { return currentSession ? current : next; }
};

// A volume the filter has settings for, known by its drive letter ("C:").
struct VolumeSettings {
    std::wstring letter;
    Sessions<bool> protection{false, false};
    Sessions<bool> bindByDriveLetter{true, true};
    Sessions<std::vector<std::wstring>> exclusions;
};

// A file a program wrote while the filter held the volume's writes.
struct OverlayFile {
    std::wstring letter;
    std::wstring path; // volume-relative, from its backslash
    std::uint64_t bytes;
    bool committed;
};

// The next `times` calls of a method (Class.Method) fail: ExecMethod answers
// `code` as its HRESULT, or succeeds with `code` as the ReturnValue.
struct PlannedFailure {
    std::wstring method;
    bool asReturnValue;
    std::uint32_t code;
    std::uint32_t times;
};

// Microsoft's defaults: RAM overlay of 1024 MB, warning at 512 MB and
// critical at 1024 MB.
struct Machine {
    Sessions<bool> filter{false, false};
    Sessions<std::uint32_t> overlayType{0, 0};
    Sessions<std::int32_t> maximumSizeMb{1024, 1024};
    std::uint32_t warningMb = 512;
    std::uint32_t criticalMb = 1024;
    std::uint64_t consumptionBytes = 0;
    bool administrator = true;
    std::vector<VolumeSettings> volumes;
    std::vector<OverlayFile> overlay;
    std::vector<PlannedFailure> failures;
};

void Restart(Machine& machine);

// The settings of the volume with that letter; `Settings` adds them when
// there are none.
VolumeSettings& Settings(Machine& machine, const std::wstring& letter);
const VolumeSettings* FindSettings(const Machine& machine, const std::wstring& letter);

// The overlay's use as OverlayConsumption gives it: whole megabytes, rounded up.
std::uint32_t ConsumptionMb(const Machine& machine);

// The text of the state file, and back; nothing for a text that is not one.
std::wstring FormatMachine(const Machine& machine);
std::optional<Machine> ParseMachine(const std::wstring& text);

} // namespace uwfsim
