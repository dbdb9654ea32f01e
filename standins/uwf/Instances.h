// The instances of the namespace's classes as the machine stands: one
// UWF_Filter and one UWF_Overlay; two UWF_Volume for each fixed volume of the
// computer and two UWF_OverlayConfig, one per session (CurrentSession TRUE
// for the session in force, FALSE for the next).
#pragma once
#include <vector>

#include "ComRef.h"
#include "Machine.h"
#include "Schema.h"
#include "Volumes.h"
#include "WbemObject.h"

namespace uwfsim {

std::vector<ComRef<WbemObject>> InstancesOf(const ClassDef& def, const Machine& machine);

// The embedded objects a method hands out.
ComRef<WbemObject> ExcludedFile(const std::wstring& path);
ComRef<WbemObject> OverlayFileObject(const OverlayFile& file);

} // namespace uwfsim
