#pragma once
// Some behaviour shows only under another locale: another user locale, ANSI
// code page or character set of file names. Wine takes all three from the
// Unix locale of the process it starts, and a Windows parent cannot hand its
// child another one, so such a child starts through the Unix shell.
namespace testsupport {

// Runs the skipped test case `name` (no commas, no quotes) of this program in
// a new process whose LANG and LC_ALL are `unixLocale`. True when the case
// ran to its end (MarkLocaleChildDone) without a failed check.
bool RunChildCaseInLocale(const char* unixLocale, const char* name);

// A child case's last step: tells the parent that the case ran to its end.
void MarkLocaleChildDone();

} // namespace testsupport
