#pragma once
// What differs between a configuration document and a session of the
// machine: diff shows it, and apply's plan carries it out, so that a
// document diff calls identical is one that apply leaves alone.
#include <cstdint>
#include <string>
#include <vector>

#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/model/Change.h"
#include "fbwfctl/model/Configuration.h"
#include "fbwfctl/model/Volume.h"

namespace fbwfctl {

enum class DifferenceKind { Setting, Volume, Exclusion };

struct Difference {
    DifferenceKind kind;
    // A setting: "filterEnabled", "cacheThresholdBytes", "compression" or
    // "preallocation", and its values, a flag as 0 or 1.
    const char* setting = nullptr;
    ChangeValue value = ChangeValue::None;
    std::uint64_t inDocument = 0;
    std::uint64_t onMachine = 0;
    // A volume protected, or an exclusion kept, on one side only; the volume
    // under the write filter's own name where the session lists it.
    Volume volume;
    std::wstring path;
    bool onlyInDocument = false;
};

struct Comparison {
    // The settings, then each volume of the document in its order (its
    // protection, then its exclusions: those only in the document, then
    // those only on the machine), then the volumes protected only on the
    // machine.
    std::vector<Difference> differences;
    // Volumes the document gives exclusions for while the session does not
    // list theirs (the write filter keeps the exclusions of a volume it does
    // not protect unlisted): compared as if they had none.
    std::vector<Volume> unlisted;
    // Volumes the document gives exclusions for that the session protects
    // but the write filter would not answer for (an unplugged drive): their
    // exclusions are unknown, and not compared.
    std::vector<Volume> unavailable;
};

Comparison CompareWithSession(const Target& target, const SessionConfig& session);

} // namespace fbwfctl
