#pragma once
// Some behaviour shows only in a fresh process: the library's first call, a
// folder where a module is missing, another locale. Such a test case is
// marked skipped and runs only when a parent test starts this program again
// for it alone; its last step, MarkChildCaseDone, tells the parent that it
// ran to its end.
#include <string>

namespace testsupport {

// Runs the skipped test case `name` (no commas, no quotes) of the copy of
// this program in `folder`, in `currentFolder` (by default `folder` itself).
// True when the case ran to its end without a failed check.
bool RunChildCase(const std::wstring& folder, const char* name, const std::wstring& currentFolder = {});

// The same, for this program in a process whose LANG and LC_ALL are
// `unixLocale`. The locale shows as another user locale, ANSI code page or
// character set of file names; Wine takes all three from the Unix locale of
// the process it starts, and a Windows parent cannot hand its child another
// one, so such a child starts through the Unix shell.
bool RunChildCaseInLocale(const char* unixLocale, const char* name);

// A child case's last step: tells the parent that the case ran to its end.
void MarkChildCaseDone();

} // namespace testsupport
