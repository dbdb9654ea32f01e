// Volume names: the filter takes a drive letter, a volume device name or a
// \\?\Volume{GUID}\ name for one volume, and answers in the form the machine
// is set to.
#include "SimulatorTesting.h"

#include "support/TestSupport.h"

using namespace simtest;
using testsupport::ScopedEnvironment;

namespace {

using Names = std::vector<std::wstring>;

// The \\?\Volume{GUID}\ name Windows gives a drive, or an empty text.
std::wstring GuidNameOf(const wchar_t* root)
{
    wchar_t name[64];
    // When Windows gives D: no such name, the empty result makes the caller leave out the GUID
    // forms.
    return GetVolumeNameForVolumeMountPointW(root, name, 64) ? name : L"";
}

std::wstring Lower(std::wstring text)
{
    // This lowers the text in place over its whole length, so the copy returned differs from the
    // argument only in case.
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

TEST_CASE_FIXTURE(FreshMachine, "names that give no volume of the computer are refused before any change")
{
    // The filter is on before each call, so code 15 comes from the name and not from a disabled
    // filter.
    REQUIRE(FbwfEnableFilter() == 0);
    // This is built from C:'s real device name, so it keeps a valid prefix and differs only by the
    // extra digit.
    const std::wstring unknownDevice = DeviceOf(L"C:") + L"9";
    struct Case {
        const wchar_t* name;
        std::uint32_t result;
    };
    const Case cases[] = {
        {L"Q:", 15},                 // a letter that maps to no volume
        {unknownDevice.c_str(), 15}, // a device name no letter maps to
        {L"\\Device\\", 15},         // the prefix alone
        {L"\\\\?\\Volume{00000000-0000-0000-0000-0000000000ff}\\", 15},
        {L"C", 15},    // a letter without its colon
        {L"C:\\", 15}, // a root path, not a volume name
        {L"HarddiskVolume1", 15},
    };
    // 99 is in neither variable when the calls that could write to them are refused.
    std::uint32_t current = 99;
    std::uint32_t next = 99;
    // Each name must be refused with the same code by a call that changes state, one that queries
    // it and one that reads exclusions.
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.name));
        CHECK(FbwfProtectVolume(c.name) == c.result);
        CHECK(FbwfIsVolumeProtected(c.name, &current, &next) == c.result);
        CHECK(FbwfGetExclusionList(c.name, 0, nullptr, &current) == c.result);
    }
    // An empty list shows that none of the refused protections went through.
    CHECK(VolumeList(0).empty());
}

TEST_CASE_FIXTURE(FreshMachine, "every form of a volume's name is that volume")
{
    REQUIRE(FbwfEnableFilter() == 0);
    const std::wstring device = DeviceOf(L"D:");
    std::vector<std::wstring> forms = {L"D:", L"d:", device, Lower(device)};
    const std::wstring guid = GuidNameOf(L"D:\\");
    if (!guid.empty()) {
        forms.push_back(guid);
        forms.push_back(guid.substr(0, guid.size() - 1)); // without the closing backslash
    }
    // Each form protects in turn and every form is then checked against it, so every pair of forms
    // is shown to be one volume.
    for (const std::wstring& protectedAs : forms) {
        CAPTURE(protectedAs);
        REQUIRE(FbwfProtectVolume(protectedAs.c_str()) == 0);
        for (const std::wstring& form : forms) {
            CAPTURE(form);
            REQUIRE(FbwfProtectVolume(form.c_str()) == 0); // already protected: still one volume
            std::uint32_t current = 99;
            std::uint32_t next = 99;
            CHECK(FbwfIsVolumeProtected(form.c_str(), &current, &next) == 0);
            // Only the value for the next session is checked.
            CHECK(next == 1);
        }
        CHECK(VolumeList(0) == Answered({L"D:"}));
        // Unprotecting through a form other than the one that protected, except on the last pass,
        // empties the list for the next pass.
        REQUIRE(FbwfUnprotectVolume(forms.back().c_str(), 1) == 0);
        CHECK(VolumeList(0).empty());
    }
}

TEST_CASE_FIXTURE(FreshMachine, "exclusions and cached files belong to the volume, whatever name a call gives it")
{
    REQUIRE(FbwfEnableFilter() == 0);
    const std::wstring device = DeviceOf(L"C:");
    REQUIRE(FbwfProtectVolume(device.c_str()) == 0);
    // The lowercase letter adds to the volume protected by its device name, as the read by device
    // name shows.
    REQUIRE(FbwfAddExclusion(L"c:", L"\\Temp") == 0);
    CHECK(ExclusionList(device.c_str(), 0) == Names{L"\\Temp"});
    REQUIRE(FbwfSim_Restart() == 0);

    REQUIRE(FbwfSim_CacheFile(device.c_str(), L"\\a.txt", 10, 0) == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\Temp\\b.txt", 10, 0) == 0); // below the exclusion
    // Only a.txt is listed: b.txt lies under \Temp, and the letter sees what was cached through
    // the device name.
    CHECK(CachedRecords(L"C:") == std::vector<Record>{{10, 0, L"\\a.txt"}});
    CHECK(CachedRecords(Lower(device).c_str()) == std::vector<Record>{{10, 0, L"\\a.txt"}});
    CHECK(FbwfCommitFile(L"c:", L"\\a.txt") == 0);
    // A commit through the lowercase letter removes the record seen through the device name.
    CHECK(CachedRecords(device.c_str()).empty());
    // "\\temp" removes "\\Temp", so exclusion paths compare without regard to case.
    CHECK(FbwfRemoveExclusion(device.c_str(), L"\\temp") == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "the machine answers with device names or drive letters, as it is set")
{
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"e:") == 0);
    REQUIRE(FbwfProtectVolume(DeviceOf(L"C:").c_str()) == 0);

    // Only the two form constants are taken; other values get 87 and change nothing.
    CHECK(FbwfSim_SetVolumeNameForm(2) == 87);
    CHECK(FbwfSim_SetVolumeNameForm(0xFFFFFFFF) == 87);
    CHECK(VolumeList(0) == Answered({L"E:", L"C:"})); // unchanged by the refusals

    REQUIRE(FbwfSim_SetVolumeNameForm(FBWFSIM_NAMES_LETTER) == 0);
    // Entries come in the order the volumes were protected, whatever name protected them.
    CHECK(VolumeList(0) == Names{L"E:", L"C:"});
    REQUIRE(FbwfSim_SetVolumeNameForm(FBWFSIM_NAMES_DEVICE) == 0);
    CHECK(VolumeList(0) == Names{DeviceOf(L"E:"), DeviceOf(L"C:")});
    REQUIRE(FbwfSim_Restart() == 0);
    CHECK(VolumeList(1) == Names{DeviceOf(L"E:"), DeviceOf(L"C:")}); // a restart keeps the setting
}

TEST_CASE("a fresh machine answers in the form FBWFSIM_VOLUME_NAMES gives, by default device names")
{
    struct Case {
        const wchar_t* value; // null: not set
        bool letters;
    };
    const Case cases[] = {{nullptr, false},  {L"device", false},  {L"letter", true},
                          {L"LETTER", true}, {L"letters", false}, {L"", false}};
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.value ? c.value : L"(not set)"));
        ScopedEnvironment form(L"FBWFSIM_VOLUME_NAMES", c.value);
        // The reset after setting the variable makes the machine read it: "LETTER" counts, while
        // "letters" and an empty value give device names.
        REQUIRE(FbwfSim_ResetMachine() == 0);
        REQUIRE(FbwfEnableFilter() == 0);
        REQUIRE(FbwfProtectVolume(L"C:") == 0);
        CHECK(VolumeList(0) == Names{c.letters ? std::wstring(L"C:") : DeviceOf(L"C:")});
    }
    // This reset runs after the variable is restored, so later tests start from a machine made
    // without it.
    REQUIRE(FbwfSim_ResetMachine() == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "the state file holds volumes by device name and the form the machine answers in")
{
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"c:") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Logs") == 0);
    REQUIRE(FbwfSim_SetVolumeNameForm(FBWFSIM_NAMES_LETTER) == 0);
    const std::string text = testsupport::ReadFileBytes(StatePath());
    std::string device;
    // Each wide character is narrowed one by one to compare with the file's bytes.
    for (wchar_t c : DeviceOf(L"C:"))
        device += static_cast<char>(c);
    CHECK(text.find("\nnames letter\r\n") != std::string::npos);
    CHECK(text.find("\nnext volume " + device + "\r\n") != std::string::npos);
    CHECK(text.find("\nnext exclusion " + device + " \\Logs\r\n") != std::string::npos);
    // No volume or exclusion is stored under the lowercase letter that named it.
    CHECK(text.find(" c:") == std::string::npos);
}
