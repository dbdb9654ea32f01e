// apply's undo of N additions with the filter off in the current session,
// where the write filter removes no exclusion: the volume is put back once
// (unprotected with its exclusions, protected again with those it had), not
// once per addition. The document adds N exclusions to C: and switches the
// filter off for the next session last; a planned refusal of that last step
// makes apply undo the N additions. Today: that refused run, its changes
// and their undo; floor: the forward apply of the same document alone, so
// that the ratio less one is the undo against the forward apply. Goal:
// within 3x. (An undo once per addition took minutes at 1,500.)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchSupport.h"

namespace {

double RunTool(const std::wstring& arguments, const std::wstring& output, DWORD expected = 0)
{
    return bench::RunProgram(L"fbwfctl.exe", arguments, output, expected);
}

std::string Document(int additions)
{
    std::string text = "{\"configurationFormat\": 1, \"filterEnabled\": false, \"volumes\": [{\"volume\": \"C:\", "
                       "\"exclusions\": [\"\\\\Old\"";
    for (int i = 0; i < additions; ++i)
        text += ",\n\"\\\\Data\\\\dir" + std::to_string(i) + "\"";
    return text + "]}]}\n";
}

// The filter on for the next session only, C: protected with \Old.
void SetUp(const std::wstring& output)
{
    for (const wchar_t* words : {L"sim reset", L"enable", L"addvolume C:", L"addexclusion C: \\Old"})
        RunTool(words, output);
}

} // namespace

int main()
{
    const std::wstring state = bench::TempFile(L"applyundo", L"state.txt");
    const std::wstring journal = bench::TempFile(L"applyundo", L"journal.json");
    const std::wstring output = bench::TempFile(L"applyundo", L"output.txt");
    const std::wstring document = bench::TempFile(L"applyundo", L"document.json");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());
    SetEnvironmentVariableW(L"FBWFCTL_JOURNAL", journal.c_str());

    const long long sizes[] = {500, 1000, 2000};
    bench::ReportScaling("apply's undo of additions with the filter off now (goal: within 3x the forward apply)",
                         "seconds of one run (today: apply refused at its last change, then undone; floor: apply)",
                         sizes, [&](long long additions) {
                             bench::WriteText(document, Document(static_cast<int>(additions)));
                             const std::wstring apply = L"apply \"" + document + L"\"";
                             bench::Figures figures{1e300, 1e300};
                             for (int run = 0; run < 2; ++run) {
                                 SetUp(output);
                                 const double forward = RunTool(apply, output);
                                 SetUp(output);
                                 RunTool(L"sim fail FbwfDisableFilter 5", output);
                                 const double refused = RunTool(apply, output, 1);
                                 if (bench::ReadText(output).find("Undoing") == std::string::npos)
                                     bench::Fail("apply did not undo");
                                 figures.floor = std::min(figures.floor, forward);
                                 figures.today = std::min(figures.today, refused);
                             }
                             return figures;
                         });
    for (const std::wstring& file : {document, state, output, journal})
        DeleteFileW(file.c_str());
    return 0;
}
