#pragma once
// A status line on standard error for long work, shown only to a person at a
// console and erased when the work is done. Scripts and pipes see nothing.
#include <functional>
#include <string>

#include "fbwfctl/output/Output.h"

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

    // Runs work that reports nothing until it ends (one call of the library),
    // showing "<text> <seconds> s" meanwhile, counted up every second. The
    // work runs on a thread of its own while the line is shown; its failure
    // is thrown here.
    void Counting(const std::wstring& text, const std::function<void()>& work);

private:
    TextSink& sink;
    bool enabled;
    std::size_t shown = 0;
};

} // namespace fbwfctl
