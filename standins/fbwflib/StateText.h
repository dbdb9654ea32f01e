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
//
// Changes made since the state was written whole follow its end line, each
// a record: a header with the change's generation and the byte length of its
// lines, then the lines, which say what changed:
//
//   change 43 58
//   next exclusion \Device\HarddiskVolume1 \Windows\Logs
//   change 44 59
//   next -exclusion \Device\HarddiskVolume1 \Windows\Logs
//
// A change is one line appended, not the whole machine written again, so
// that a change costs the same with 20 exclusions or 20,000. A record cut
// short (a program ended while it wrote) is not part of the state.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MachineState.h"

namespace fbwfsim {

std::wstring FormatState(const MachineState& machine, std::uint64_t generation);

// What a change of the machine did, when it can say so in journal lines.
// A change that tells nothing is written whole.
class ChangeJournal {
public:
    // The change is told by its lines; none when it changed nothing.
    void Told() { told = true; }
    void Add(std::wstring line)
    {
        told = true;
        lines.push_back(std::move(line));
    }
    bool IsTold() const { return told; }
    const std::vector<std::wstring>& Lines() const { return lines; }

private:
    bool told = false;
    std::vector<std::wstring> lines;
};

// The journal line of an exclusion of the next session added or removed.
std::wstring ExclusionLine(bool added, const std::wstring& device, const std::wstring& path);

// A change record: its header line and its lines, in UTF-16.
std::wstring FormatChange(std::uint64_t generation, const std::vector<std::wstring>& lines);

// The records of a journal's bytes (UTF-8, from just after the end line or
// the last record read), applied to `machine` in order. `consumed` gets the
// bytes of whole records and `generation` the last record's generation.
// False when the bytes are not a journal: then the state is damaged.
bool ApplyJournal(const std::string& bytes, MachineState& machine, std::size_t& consumed, std::uint64_t& generation);

// The overlay's lines of a state's bytes (up to where its journal starts),
// when they stand together just before its end line as FormatState writes
// them, checked and measured without reading them into files: `begin` and
// `end` where they lie. Nothing when they do not stand so; a damaged line is
// reported as `damaged`.
struct CacheLines {
    std::size_t begin = 0;
    std::size_t end = 0;
    CacheUsage usage;
};
std::optional<CacheLines> FindCacheLines(const std::string& base, bool& damaged);

// The files of overlay lines that FindCacheLines checked.
std::vector<CachedFile> ReadCacheLines(const std::string& lines);

// Where the journal starts in a state's bytes: just after its end line;
// the size of the bytes when there is none.
std::size_t JournalStart(const std::string& bytes);

// The generation the state's first bytes give, or nothing when they give
// none; `head` may stop anywhere after the generation line.
std::optional<std::uint64_t> GenerationOf(const std::string& head);
// How many first bytes GenerationOf needs at most.
constexpr std::size_t kGenerationHeadBytes = 64;

// The machine the text describes, or nothing when the text is not a complete
// state of a version this simulator knows.
std::optional<MachineState> ParseState(const std::wstring& text);

} // namespace fbwfsim
