// The machine as a text file people can read: a version line, one setting or
// one cached file a line, and an end line that shows the file is complete.
//
//   version 1
//   generation 42
//   names device
//   platform xpe
//   readonly \Device\HarddiskVolume3
//   current filter on
//   current threshold default
//   current compression off
//   current preallocation off
//   current volume \Device\HarddiskVolume1
//   current exclusion \Device\HarddiskVolume1 \Windows\Temp
//   next ...
//   unplugged \Device\HarddiskVolume4
//   cache \Device\HarddiskVolume1 4096 1 rw \Data\report.txt
//   newfile \Device\HarddiskVolume1 10 0 rw \Data\draft.txt
//   newfolder \Device\HarddiskVolume1 0 0 rw \Data\Drafts
//   end
//
// The generation line, right after the version, grows with every write of
// the state, so that a process tells the state it read last from a newer
// one by the file's first line or two, whatever the file system's time
// resolution; a state without it (written by hand, or by an older simulator)
// is read all the same. The names line says how the machine names volumes in its answers (device
// or letter), the platform line gives the default threshold (xpe 64 MB,
// standard7 128 MB), each readonly line a volume that cannot be written, each unplugged line a
// volume whose drive letter went away; a
// threshold is "default" until set. Volumes are written by device name. An
// overlay line says what it holds (cache: a file the volume holds too,
// changed; newfile, newfolder: created under protection), then the
// volume, the size in bytes, the open handles, rw or ro (read-only), then the
// path. Paths run to the end of the line; control characters, '%' and broken
// UTF-16 in them are written as %uXXXX.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "MachineState.h"

namespace fbwfsim {

std::wstring FormatState(const MachineState& machine, std::uint64_t generation);

// The generation the state's first bytes give, or nothing when they give
// none; `head` may stop anywhere after the generation line.
std::optional<std::uint64_t> GenerationOf(const std::string& head);
// How many first bytes GenerationOf needs at most.
constexpr std::size_t kGenerationHeadBytes = 64;

// The machine the text describes, or nothing when the text is not a complete
// state of a version this simulator knows.
std::optional<MachineState> ParseState(const std::wstring& text);

} // namespace fbwfsim
