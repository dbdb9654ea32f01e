#pragma once
// Where the tool's text goes. A console gets UTF-16 through the console API;
// a pipe or a file gets UTF-8, so that --json output is valid JSON text.
#include <windows.h>

#include <string>

namespace fbwfctl {

class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Write(const std::wstring& text) = 0;
    // Whether a person is watching: progress lines appear only then.
    virtual bool IsConsole() const = 0;
};

// Standard output or standard error of the process.
class StdHandleSink : public TextSink {
public:
    explicit StdHandleSink(DWORD which);
    void Write(const std::wstring& text) override;
    bool IsConsole() const override { return console; }

private:
    HANDLE handle;
    bool console;
};

// Collects the text, for running the tool inside another program.
class StringSink : public TextSink {
public:
    void Write(const std::wstring& text) override { text_ += text; }
    bool IsConsole() const override { return false; }
    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
};

struct Output {
    TextSink& out;
    TextSink& err;
};

} // namespace fbwfctl
