#pragma once
// The lists of files that commands read with --from: text (see InputFile.h)
// with one file a line, its fields separated by tabs, VOLUME and PATH first.
// "-" reads standard input. Blank lines and lines starting with # are
// skipped; a line may end with CR LF. A line whose PATH starts with two
// backslashes is taken as jq's @tsv writes it, with \\, \t, \n and \r
// standing for a backslash, a tab, a line feed and a carriage return: a
// path on a volume starts with one backslash, so the two forms never meet.
#include <string>
#include <vector>

namespace fbwfctl {

struct ListLine {
    std::size_t number = 0; // from 1
    std::vector<std::wstring> fields;
};

// Throws UsageError for a file that cannot be read, or naming the first line
// that is not text, holds a NUL or an escape that @tsv does not write, has a
// field count out of [minFields, maxFields] (`form` shows the line's form),
// or a volume or a path that the write filter cannot be given.
std::vector<ListLine> ReadListLines(const std::wstring& usage, const std::wstring& listFile, std::size_t minFields,
                                    std::size_t maxFields, const wchar_t* form);

// The list as messages name it: "standard input" for "-".
std::wstring ListName(const std::wstring& listFile);

// "line N: ", for messages about a line.
std::wstring LineLabel(std::size_t number);

} // namespace fbwfctl
