// Planning of apply: "fbwfctl apply FILE --dry-run" of a document of 2,000,
// 20,000 and 60,000 exclusions on C:, against a simulated machine that
// already excludes 1,000 of them, each under another case, so that names
// are compared with the machine's. (The machine holds no more: the
// simulator writes its state file at every change.) Beside it, "fbwfctl
// diff FILE" of the same document and the same machine: the same document
// parsed and the same lists of the write filter read and compared with it,
// without a plan of changes. Seconds of one run as a user would start it
// (the faster of two, by turns); planning grows with the exclusions, not
// with their square.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchSupport.h"

namespace {

using bench::ReadText;
using bench::WriteText;

std::wstring TempFile(const wchar_t* name)
{
    return bench::TempFile(L"applyplan", name);
}

// Runs fbwfctl.exe with `arguments`, its output into `output`; seconds taken.
double RunTool(const std::wstring& arguments, const std::wstring& output)
{
    return bench::RunProgram(L"fbwfctl.exe", arguments, output);
}

std::string Exclusion(int i, bool upper)
{
    char path[64];
    std::snprintf(path, sizeof path, "\\\\Data\\\\dir%06d\\\\file.txt", i);
    std::string text = path;
    if (upper)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The exclusions of the document: every one; the machine's: the odd ones of
// the first 2,000, in upper case.
std::string Document(int exclusions, bool machine)
{
    std::string text = "{\"configurationFormat\": 1, \"filterEnabled\": true, \"volumes\": [{\"volume\": \"C:\", "
                       "\"exclusions\": [";
    bool first = true;
    for (int i = 0; i < exclusions; ++i) {
        if (machine && (i % 2 == 0 || i >= 2000))
            continue;
        text += (first ? "\n\"" : ",\n\"") + Exclusion(i, machine) + "\"";
        first = false;
    }
    return text + "]}]}\n";
}

} // namespace

int main()
{
    const std::wstring state = TempFile(L"state.txt");
    const std::wstring output = TempFile(L"output.txt");
    const std::wstring document = TempFile(L"document.json");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());

    const long long sizes[] = {2000, 20000, 60000};
    bench::ReportScaling("apply --dry-run beside diff of the same document and machine (goal: 60,000 exclusions "
                         "in seconds)",
                         "seconds of one run (today: apply, floor: diff)", sizes, [&](long long exclusions) {
                             const int count = static_cast<int>(exclusions);
                             RunTool(L"sim reset", output);
                             WriteText(document, Document(count, true));
                             RunTool(L"apply \"" + document + L"\"", output);
                             RunTool(L"sim restart", output);
                             WriteText(document, Document(count, false));
                             bench::Figures figures{1e300, 1e300};
                             for (int run = 0; run < 2; ++run) {
                                 figures.today = std::min(
                                     figures.today, RunTool(L"apply \"" + document + L"\" --dry-run --json", output));
                                 const std::string planned = ReadText(output);
                                 if (planned.find("\"ok\": true") == std::string::npos)
                                     bench::Fail("apply --dry-run did not plan");
                                 figures.floor =
                                     std::min(figures.floor, RunTool(L"diff \"" + document + L"\" --json", output));
                                 if (ReadText(output).find("\"identical\": false") == std::string::npos)
                                     bench::Fail("diff did not compare the document with the machine");
                             }
                             return figures;
                         });
    DeleteFileW(document.c_str());
    DeleteFileW(state.c_str());
    DeleteFileW(output.c_str());
    return 0;
}
