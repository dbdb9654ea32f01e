#pragma once
// A scratch folder with copies of the build's programs and modules, for a
// process that must find beside it only what a test put there, or a module
// loaded under another name. Removed with its contents when the scope ends.
#include <initializer_list>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class ProgramFolder {
public:
    // Copies of these files of the bin folder, each under its own name.
    explicit ProgramFolder(std::initializer_list<const wchar_t*> files = {});

    const std::wstring& Path() const { return scratch.Path(); }
    std::wstring File(const wchar_t* name) const { return scratch.File(name); }

    // Copies `file` of the bin folder (a name, or a path below it) in here
    // under `name`, by default its own file name; the copy's path.
    std::wstring Add(const std::wstring& file, const std::wstring& name = {}) const;
    // A copy of the running program, by default under its own name.
    std::wstring AddThisProgram(const std::wstring& name = {}) const;

private:
    ScratchDirectory scratch;
};

// Copies the file at `source` to `folder\name`; the copy's path. Throws when
// it cannot.
std::wstring CopyInto(const std::wstring& source, const std::wstring& folder, const std::wstring& name);

} // namespace testsupport
