#pragma once
// apply's journal: before its first change, apply writes down what it found
// and what it will change; it removes the journal when it ends, by success
// or by a complete undo. A journal found later means an apply was cut off
// (killed, or the power went) and the machine may hold part of a document:
// every command says so, check is CRITICAL, and recover puts the machine
// back from it.
//
// It must outlive a restart, so it belongs where the write filter does not
// discard writes: an unprotected volume or an excluded folder.
// FBWFCTL_JOURNAL names the file; by default it is
// <common application data>\Velmora\fbwfctl\apply-journal.json.
//
// The file is written whole to a new file, flushed, then moved into place,
// and its first line gives the length of the rest, so that a torn write is
// recognised rather than read.
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/model/Change.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

struct JournalEntry {
    std::wstring document; // as messages name it
    std::wstring started;  // ISO 8601 in UTC
    StartState found;
    std::vector<Change> planned; // in the order apply makes them
};

// A journal that cannot be read: torn, or not a journal.
class JournalDamaged : public ToolError {
public:
    using ToolError::ToolError;
};

std::wstring JournalPlace();
// Nothing when there is no journal; throws JournalDamaged.
std::optional<JournalEntry> ReadJournal(const VolumeMap& map);
bool JournalExists();
void WriteJournal(const JournalEntry& entry);
// Throws ToolError when the file stays.
void RemoveJournal();

// Whether the journal's file outlives a restart: the write filter does not
// protect its volume in this session, or an exclusion of this session holds
// its folder.
bool JournalSurvivesRestart(FbwfApi& api, const VolumeMap& map);

// What every command says first when it finds a journal; empty without one.
std::wstring CutOffNotice();
// The same in one line for check's status.
std::wstring CutOffSummary();

} // namespace fbwfctl
