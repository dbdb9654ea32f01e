// The overlay: what programs write while a volume is protected, its use,
// the files GetOverlayFiles lists, and the commits.
#include "UwfTesting.h"

using namespace uwftest;

namespace {

// 1048576 bytes. 10 * kMb is the 10485760 expected below as FileSize text.
constexpr std::uint64_t kMb = 1024 * 1024;

// Calls GetOverlayFiles for a volume given by letter or by volume name. Returns the names of the
// embedded file objects in order. When sizes is given, each element of the OverlayFiles array is
// read again as an object, and its FileSize, which must be typed CIM_UINT64, is appended as text
// in the same order.
std::vector<std::wstring> OverlayFiles(const Wmi& wmi, const wchar_t* volume,
                                       std::vector<std::wstring>* sizes = nullptr)
{
    const Outcome listed = wmi.CallOn(L"UWF_Overlay", L"GetOverlayFiles", {{L"Volume", Text(volume)}});
    REQUIRE(listed.status == S_OK);
    REQUIRE(listed.returnValue == kDone);
    const std::vector<std::wstring> names = EmbeddedFileNames(listed.out.Get(), L"OverlayFiles");
    if (sizes && !names.empty()) {
        const Variant files = Property(listed.out.Get(), L"OverlayFiles");
        SAFEARRAY* array = files.Get().parray;
        // The index runs from 0 to names.size() - 1, pairing each size with the name in the same
        // place.
        for (LONG index = 0; index < static_cast<LONG>(names.size()); ++index) {
            ComRef<IUnknown> element;
            REQUIRE(SafeArrayGetElement(array, &index, element.Receive()) == S_OK);
            ComRef<IWbemClassObject> file;
            // Elements come back as IUnknown, so the class-object interface is asked for in order
            // to read FileSize.
            REQUIRE(element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(file.Receive())) == S_OK);
            CIMTYPE type = 0;
            REQUIRE(file->Get(L"FileSize", 0, nullptr, &type, nullptr) == S_OK);
            CHECK(type == CIM_UINT64);
            sizes->push_back(Text(file.Get(), L"FileSize"));
        }
    }
    return names;
}

// OverlayConsumption of the single UWF_Overlay instance, in whole megabytes.
std::int32_t Consumption(const Wmi& wmi)
{
    return Number(wmi.One(L"SELECT * FROM UWF_Overlay").Get(), L"OverlayConsumption");
}

} // namespace

TEST_CASE("files written to a protected volume fill the overlay until the restart")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // Nothing to write into while UWF is off now, or the volume unprotected.
    CHECK(UwfSim_WriteOverlayFile(L"C:", L"\\kx\\early.bin", kMb) == ERROR_INVALID_FUNCTION);
    // This folder is excluded before protection starts, so the write below it later bypasses the
    // overlay.
    REQUIRE(CreateDirectoryW(machine.Full(L"through").c_str(), nullptr));
    REQUIRE(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(machine.Relative(L"through").c_str())}})
                .returnValue == kDone);
    // Enable and Protect take effect only after a restart. After the first restart UWF is on, but
    // C: is still unprotected, so a write is refused with ERROR_INVALID_DRIVE.
    REQUIRE(wmi.CallOn(L"UWF_Filter", L"Enable").returnValue == kDone);
    REQUIRE(UwfSim_Restart() == 0);
    CHECK(UwfSim_WriteOverlayFile(L"C:", L"\\kx\\early.bin", kMb) == ERROR_INVALID_DRIVE);
    REQUIRE(wmi.CallOnVolume(L"C:", false, L"Protect").returnValue == kDone);
    REQUIRE(UwfSim_Restart() == 0);
    // An unknown drive and a path without its leading backslash are refused, even on the protected
    // C:.
    CHECK(UwfSim_WriteOverlayFile(L"Q:", L"\\kx\\early.bin", kMb) == ERROR_INVALID_DRIVE);
    CHECK(UwfSim_WriteOverlayFile(L"C:", L"kx\\early.bin", kMb) == ERROR_INVALID_PARAMETER);
    CHECK(Consumption(wmi) == 0);
    CHECK(OverlayFiles(wmi, L"C:").empty());

    REQUIRE(UwfSim_WriteOverlayFile(L"C:", L"\\kx\\big.bin", 10 * kMb) == 0);
    REQUIRE(UwfSim_WriteOverlayFile(L"c:\\", L"\\kx\\small.txt", 100) == 0);
    // Below an exclusion of the current session a write goes to the volume.
    REQUIRE(UwfSim_WriteOverlayFile(L"C:", machine.Relative(L"through\\before.bin").c_str(), kMb) == 0);
    CHECK(Consumption(wmi) == 11); // 10 MB and 100 bytes, in whole megabytes
    // AvailableSpace is the default 1024 MB maximum minus consumption: 1024 - 11 = 1013.
    CHECK(Number(wmi.One(L"SELECT * FROM UWF_Overlay").Get(), L"AvailableSpace") == 1024 - 11);

    // Files under a cluster are not listed; the volume by letter or by name.
    const std::wstring volumeName = Text(wmi.Volume(L"C:", true).Get(), L"VolumeName");
    std::vector<std::wstring> sizes;
    CHECK(OverlayFiles(wmi, L"C:", &sizes) == std::vector<std::wstring>{L"\\kx\\big.bin"});
    CHECK(sizes == std::vector<std::wstring>{L"10485760"});
    CHECK(OverlayFiles(wmi, volumeName.c_str()) == std::vector<std::wstring>{L"\\kx\\big.bin"});
    // The volume name without its closing backslash names the volume too.
    CHECK(OverlayFiles(wmi, volumeName.substr(0, volumeName.size() - 1).c_str()) ==
          std::vector<std::wstring>{L"\\kx\\big.bin"});
    // An unknown volume is not a WMI error: the call succeeds, and ReturnValue carries not-found.
    const Outcome unknown = wmi.CallOn(L"UWF_Overlay", L"GetOverlayFiles", {{L"Volume", Text(L"Q:")}});
    CHECK(unknown.status == S_OK);
    CHECK(unknown.returnValue == kNotFound);

    // Written again: its new size replaces the old.
    REQUIRE(UwfSim_WriteOverlayFile(L"C:", L"\\KX\\BIG.BIN", 2 * kMb) == 0);
    // Names match without case, so the 10 MB entry is replaced. 2 MB plus 100 bytes rounds up to
    // 3.
    CHECK(Consumption(wmi) == 3);
    // This sets the consumption figure directly, whatever files were written.
    REQUIRE(UwfSim_SetOverlayConsumption(700) == 0);
    CHECK(Consumption(wmi) == 700);

    // A restart empties the overlay: consumption and the file list both go back to zero.
    REQUIRE(UwfSim_Restart() == 0);
    CHECK(Consumption(wmi) == 0);
    CHECK(OverlayFiles(wmi, L"C:").empty());
}

TEST_CASE("the exclusion seen by a write is the current session's, not the next one's")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // C: is protected in the current session from here on.
    machine.ProtectC();
    REQUIRE(CreateDirectoryW(machine.Full(L"later").c_str(), nullptr));
    // The exclusion is only for the next session, so the write below it still counts against the
    // overlay: 1 MB.
    REQUIRE(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(machine.Relative(L"later").c_str())}})
                .returnValue == kDone);
    REQUIRE(UwfSim_WriteOverlayFile(L"C:", machine.Relative(L"later\\file.bin").c_str(), kMb) == 0);
    CHECK(Consumption(wmi) == 1);
}

TEST_CASE("committing a file keeps it in the overlay; committing a deletion removes it from the volume")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    machine.ProtectC();
    REQUIRE(UwfSim_WriteOverlayFile(L"C:", L"\\kx\\report.txt", kMb) == 0);
    // The commit succeeds, but the file stays in the overlay list and its megabyte still counts.
    CHECK(wmi.CallOnVolume(L"C:", false, L"CommitFile", {{L"FileName", Text(L"\\kx\\report.txt")}}).returnValue ==
          kDone);
    CHECK(Consumption(wmi) == 1);
    CHECK(OverlayFiles(wmi, L"C:") == std::vector<std::wstring>{L"\\kx\\report.txt"});

    // A file on the volume, not in the overlay: committing it is done already.
    const std::wstring onDisk = machine.Full(L"old.txt");
    testsupport::WriteFileBytes(onDisk, "old");
    // This goes to the current-session instance. A file already on the volume needs nothing
    // written, so the commit is done.
    CHECK(wmi.CallOnVolume(L"C:", true, L"CommitFile", {{L"FileName", Text(machine.Relative(L"old.txt").c_str())}})
              .returnValue == kDone);
    CHECK(GetFileAttributesW(onDisk.c_str()) != INVALID_FILE_ATTRIBUTES);
    // Committing the deletion removes the file from disk at once.
    CHECK(wmi.CallOnVolume(L"C:", false, L"CommitFileDeletion",
                           {{L"FileName", Text(machine.Relative(L"old.txt").c_str())}})
              .returnValue == kDone);
    CHECK(GetFileAttributesW(onDisk.c_str()) == INVALID_FILE_ATTRIBUTES);
    // A file only in the overlay is not on the volume to delete.
    CHECK(
        wmi.CallOnVolume(L"C:", false, L"CommitFileDeletion", {{L"FileName", Text(L"\\kx\\report.txt")}}).returnValue ==
        kNotFound);
}
