// What a careless or hostile script feeds the tool's readers: every input,
// of any size or shape, ends in a message and a documented exit code.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/commands/Dispatcher.h"

using namespace fbwfctltest;

namespace {

// The exit code and standard error as UTF-8; standard output is not kept, since these cases judge
// only the message.
struct Result {
    int exitCode;
    std::string err;
};

// In-process, so that a crash or a stack overflow fails the test program.
Result Run(const std::vector<std::wstring>& words)
{
    // Running through fbwfctl::Run with string sinks keeps the parser inside the test process, so
    // unbounded recursion or a crash brings down the test program instead of a child.
    fbwfctl::StringSink out, err;
    fbwfctl::Output output{out, err};
    const int exitCode = fbwfctl::Run(words, output);
    return {exitCode, Utf8(err.Text())};
}

// members is pasted in after the format field, so it must start with a comma; Document("") gives
// {"configurationFormat": 1}.
std::string Document(const std::string& members)
{
    return "{\"configurationFormat\": 1" + members + "}";
}

// path goes into the JSON string unescaped, so the caller writes JSON escapes: "\\\\" in C++ is
// two backslashes in JSON, one in the path, and with 32768 'a's the path is 32769 characters.
std::string Exclusion(const std::string& path)
{
    return Document(", \"volumes\": [{\"volume\": \"C:\", \"exclusions\": [\"" + path + "\"]}]");
}

} // namespace

// Every case runs apply --dry-run on a file holding the given bytes and must end in the given exit
// code and message; only the non-ASCII file name parses and ends in exit 0.
TEST_CASE("hostile documents given to apply end in a message and a usage error")
{
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* fileName;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"nested 7,300 levels deep", std::string(7300, '['), L"deep.json", 2,
         "line 1: the document is nested deeper than 64 levels"},
        {"nested objects past the limit",
         [] {
             std::string text;
             for (int i = 0; i < 70; ++i)
                 text += "{\n\"a\":";
             return text;
         }(),
         L"objects.json", 2, "line 65: the document is nested deeper than 64 levels"},
        {"larger than the limit", std::string(96 * 1024 * 1024 + 1, ' '), L"large.json", 2, "larger than 96 MB"},
        {"a path longer than Windows allows", Exclusion("\\\\" + std::string(32768, 'a')), L"long.json", 2,
         "/volumes/0/exclusions/0: \"exclusions\": a path of 32769 characters is longer than Windows allows"},
        {"a name the code page cannot carry", Document(""), L"\u65E5\u672C.json", 0, ""},
        {"a NUL inside a key", Document(", \"compr\\u0000ession\": true"), L"nulkey.json", 2,
         "unknown field \"compr\\u0000ession\""},
        {"a key that is not UTF-8", Document(", \"\xFF\": true"), L"utf8.json", 2,
         "line 1: invalid JSON: syntax error while parsing object key - invalid string: ill-formed UTF-8 byte"},
        {"a lone low surrogate", Document(", \"compression\": \"\\udc00\""), L"low.json", 2,
         "line 1: invalid JSON: syntax error while parsing value - invalid string: surrogate"},
        {"a lone high surrogate", Document(", \"compression\": \"\\ud800\""), L"high.json", 2,
         "line 1: invalid JSON: syntax error while parsing value - invalid string: surrogate"},
        {"a number past any range", Document(",\n\"cacheThresholdMB\": 1e400"), L"overflow.json", 2,
         "line 2: invalid JSON: number overflow"},
        {"an empty file", "", L"empty.json", 2, "line 1: invalid JSON"},
        {"text after the document", Document("") + "\n{}", L"trailing.json", 2, "line 2: invalid JSON"},
        {"a raw NUL", Document("") + std::string(1, '\0'), L"raw.json", 2, "line 1: invalid JSON"},
    };
    // One simulated machine serves every case; each case gets its own scratch folder, removed when
    // it goes out of scope.
    SimulatedMachine machine;
    for (const Case& c : cases) {
        INFO(c.name);
        const testsupport::ScratchDirectory folder;
        const std::wstring path = folder.File(c.fileName);
        testsupport::WriteFileBytes(path, c.bytes);
        // --dry-run keeps the one document that parses from changing the machine.
        const Result result = Run({L"apply", path, L"--dry-run"});
        INFO(result.err);
        CHECK(result.exitCode == c.exitCode);
        CHECK(Contains(result.err, c.message));
    }
}

// Each of these names is refused with usage exit 2 before the file is opened: a folder, a bare
// device name, and device names given an extension or a folder in front, as nul.json and lpt1.txt.
TEST_CASE("a folder or a device given as FILE is refused without being opened for reading")
{
    SimulatedMachine machine;
    const testsupport::ScratchDirectory folder;
    struct Case {
        std::vector<std::wstring> words;
        const char* message;
    };
    const Case cases[] = {
        {{L"apply", folder.Path()}, "is a folder, not a file"},
        {{L"apply", L"COM1"}, "\"COM1\" names a device, not a file"},
        {{L"apply", folder.File(L"nul.json")}, "names a device"},
        {{L"sim", L"cache", L"--from", L"CON"}, "\"CON\" names a device, not a file"},
        {{L"sim", L"cache", L"--from", L"lpt1.txt"}, "names a device"},
    };
    for (const Case& c : cases) {
        const Result result = Run(c.words);
        INFO(result.err);
        CHECK(result.exitCode == 2);
        CHECK(Contains(result.err, c.message));
    }
}

// Lines of the list are tab-separated and counted from 1, so each message names the line that
// holds the NUL, the 32769-character path (a backslash plus 32768 'a's) or the byte that is not
// UTF-8.
TEST_CASE("a hostile list for sim cache --from is refused naming its line")
{
    SimulatedMachine machine;
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"C:\t\\a.txt\t10\t1\nC:\t\\a" + std::string(1, '\0') + "b.txt\t10\t1\n", "line 2: holds a NUL character"},
        {"C:\t\\" + std::string(32768, 'a') + "\t10\t1\n", "line 1: a path of 32769 characters is longer"},
        {"C:\t\\a.txt\t10\t1\n\xFF\n", "line 2: not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const testsupport::ScratchDirectory folder;
        const std::wstring path = folder.File(L"list.txt");
        testsupport::WriteFileBytes(path, c.bytes);
        // The list is read from the file named after --from, and each case must stop with a usage
        // error, exit 2.
        const Result result = Run({L"sim", L"cache", L"--from", path});
        INFO(result.err);
        CHECK(result.exitCode == 2);
        CHECK(Contains(result.err, c.message));
    }
}
