#pragma once
// A status line on standard error for long work, shown only to a person at a
// console and erased when the work is done. Scripts and pipes see nothing.
#include <string>

#include "Output.h"

namespace fbwfctl {

class Progress {
public:
    Progress(TextSink& sink, bool enabled) : sink(sink), enabled(enabled) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Replaces the status line.
    void Show(const std::wstring& text);
    void Clear();

private:
    TextSink& sink;
    bool enabled;
    std::size_t shown = 0;
};

} // namespace fbwfctl
