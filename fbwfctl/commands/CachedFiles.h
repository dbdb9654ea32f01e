#pragma once
// Which files the overlay cache holds changes of, read once, so that commit
// and restore know a file whose changes are gone already. A file the cache
// does not list has none: committed, restored, or never written, which is
// what commit and restore leave behind. The listing tells this for certain,
// where the write filter's refusals do not: the library reads a Windows
// refusal of access as "not in the cache" too. Where the filter's list is
// no full account (UWF's), every file may hold changes, and the filter is
// asked.
#include <string>
#include <utility>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

class CachedFiles {
public:
    CachedFiles(FbwfApi& api, const VolumeMap& map);
    bool Holds(const Volume& volume, const std::wstring& path) const;

private:
    bool wholeList;
    std::vector<std::pair<Volume, NameSet>> volumes;
};

} // namespace fbwfctl
