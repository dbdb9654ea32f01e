#pragma once
// UTF-16 paths with the backslash as the only separator.
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// \\server\share or C:\x; never C:x, x\y or \x.
bool IsAbsolutePath(const TaskWString& path);
TaskWString CombinePath(const TaskWString& base, const TaskWString& relative);
// The part after the last backslash; empty for a bare drive such as C:.
TaskWString GetFileName(const TaskWString& path);
// Creates every missing directory of the path's directory part.
void CreateDirectoryPath(const TaskWString& path);
void CreateOneDirectory(const TaskWString& path);
// The temporary folder, or empty when the system cannot say.
TaskWString GetTempPath();

} // namespace kx::orka::osdep
