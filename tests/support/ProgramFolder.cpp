/*
 * Fills a scratch folder with copies of files from the program's folder. Each copy goes through
 * CopyInto, which joins folder and name and overwrites any file already there, so the copies last
 * exactly as long as the scratch directory.
 */
#include "support/ProgramFolder.h"

#include <windows.h>

#include <stdexcept>

namespace testsupport {

namespace {

std::wstring FileName(const std::wstring& path)
{
    // When there is no separator, npos + 1 wraps to 0 and the whole path is the name: "sub\\a.dll"
    // gives "a.dll", and "a.dll" stays "a.dll".
    return path.substr(path.find_last_of(L"\\/") + 1);
}

} // namespace

ProgramFolder::ProgramFolder(std::initializer_list<const wchar_t*> files)
{
    for (const wchar_t* file : files)
        Add(file);
}

std::wstring ProgramFolder::Add(const std::wstring& file, const std::wstring& name) const
{
    return CopyInto(ProgramFile(file), Path(), name.empty() ? FileName(file) : name);
}

std::wstring ProgramFolder::AddThisProgram(const std::wstring& name) const
{
    const std::wstring program = ProgramPath();
    return CopyInto(program, Path(), name.empty() ? FileName(program) : name);
}

std::wstring CopyInto(const std::wstring& source, const std::wstring& folder, const std::wstring& name)
{
    const std::wstring target = folder + L"\\" + name;
    // FALSE lets an existing target be overwritten, so adding the same name twice keeps the later
    // copy.
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE))
        throw std::runtime_error("cannot copy a file to " + std::string(name.begin(), name.end()));
    return target;
}

} // namespace testsupport
