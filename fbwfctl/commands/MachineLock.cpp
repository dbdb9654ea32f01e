#include "fbwfctl/commands/MachineLock.h"

#include <sddl.h>

#include <cstdint>
#include <cwchar>

#include "StatePathKey.h"
#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

using kx::orka::osdep::UniqueKernelHandle;
using kx::orka::osdep::UniqueLocalMemory;

constexpr std::size_t kCommandCharacters = 64;

// The holder, in memory that every process of the machine maps. Written only
// by the lock's owner; `sequence` is odd while it writes, so that a reader
// takes a whole record or tries again.
struct HolderRecord {
    volatile LONG sequence;
    DWORD processId; // 0 while nobody holds the lock
    FILETIME since;
    wchar_t command[kCommandCharacters];
};

using UniqueView = kx::orka::osdep::UniqueHandle<MachineLock::ViewTraits>;

[[noreturn]] void Fail(const std::wstring& what)
{
    const DWORD error = GetLastError();
    throw ToolError(L"cannot " + what + L" the machine lock: " + SystemErrorText(error) +
                    (error == ERROR_ACCESS_DENIED ? L" Run fbwfctl as an administrator." : L""));
}

// Two spellings of one state file are one simulated machine.
std::wstring MachineSuffix(const LockedMachine& machine)
{
    return machine.statePath.empty() ? L"" : L"-" + fbwfsim::StatePathKey(machine.statePath);
}

std::wstring ObjectName(const wchar_t* kind, const LockedMachine& machine)
{
    return std::wstring(L"Global\\VelmoraFbwfctl") + kind + MachineSuffix(machine);
}

// The user running this process as an SDDL string, e.g. "S-1-5-21-...".
std::wstring UserSid()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        Fail(L"secure");
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (!GetTokenInformation(token.Get(), TokenUser, &buffer[0], size, &size))
        Fail(L"secure");
    UniqueLocalMemory<wchar_t> text;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, text.Receive()))
        Fail(L"secure");
    return text.Get();
}

// SYSTEM, the administrators and this user; nobody else may open the lock's
// objects, let alone hold the lock to stop administrators.
class LockSecurity {
public:
    LockSecurity()
    {
        const std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + UserSid() + L")";
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.Receive(),
                                                                  nullptr))
            Fail(L"secure");
        attributes.lpSecurityDescriptor = descriptor.Get();
    }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes; }

private:
    UniqueLocalMemory<void> descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

UniqueKernelHandle OpenMutex(const LockedMachine& machine)
{
    LockSecurity security;
    UniqueKernelHandle mutex(CreateMutexW(security.Attributes(), FALSE, ObjectName(L"Lock", machine).c_str()));
    if (!mutex)
        Fail(L"open");
    return mutex;
}

UniqueKernelHandle OpenRecord(const LockedMachine& machine)
{
    LockSecurity security;
    UniqueKernelHandle record(CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                                 sizeof(HolderRecord), ObjectName(L"Holder", machine).c_str()));
    if (!record)
        Fail(L"open");
    return record;
}

UniqueView MapRecord(const UniqueKernelHandle& record)
{
    UniqueView view(MapViewOfFile(record.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(HolderRecord)));
    if (!view)
        Fail(L"open");
    return view;
}

std::wstring IsoTime(const FILETIME& time)
{
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&time, &utc);
    wchar_t text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                  utc.wSecond);
    return text;
}

// How often a reader looks again at a record being written before it gives
// up on naming the holder: its writer may have died halfway.
constexpr int kRecordReadTries = 1000;

std::optional<LockHolder> ReadHolder(const void* view)
{
    const auto* shared = static_cast<const HolderRecord*>(view);
    for (int tries = 0; tries < kRecordReadTries; ++tries) {
        const LONG before = shared->sequence;
        MemoryBarrier();
        HolderRecord copy = *shared;
        MemoryBarrier();
        if (before % 2 != 0 || shared->sequence != before) {
            Sleep(0);
            continue;
        }
        if (copy.processId == 0)
            return std::nullopt;
        copy.command[kCommandCharacters - 1] = L'\0';
        return LockHolder{copy.command, copy.processId, IsoTime(copy.since)};
    }
    return std::nullopt;
}

// Only the lock's owner writes, so writers never meet. The sequence is made
// odd, then even, outright rather than counted up twice: a writer killed
// between the two leaves it odd, and the next owner must not turn the rule
// around for good.
void WriteHolder(void* view, const std::wstring& command, DWORD processId) noexcept
{
    auto* shared = static_cast<HolderRecord*>(view);
    const LONG writing = (shared->sequence + 1) | 1;
    InterlockedExchange(&shared->sequence, writing);
    shared->processId = processId;
    GetSystemTimeAsFileTime(&shared->since);
    const std::size_t length = command.copy(shared->command, kCommandCharacters - 1);
    shared->command[length] = L'\0';
    InterlockedExchange(&shared->sequence, static_cast<LONG>(static_cast<unsigned long>(writing) + 1));
}

bool Owned(DWORD waited)
{
    // An abandoned mutex is ours now: its owner died. Each change it made was
    // whole, since the write filter takes changes one at a time.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return true;
    if (waited == WAIT_FAILED)
        Fail(L"wait for");
    return false;
}

std::wstring Seconds(DWORD seconds)
{
    return std::to_wstring(seconds) + (seconds == 1 ? L" second" : L" seconds");
}

std::wstring HolderText(const std::optional<LockHolder>& holder)
{
    return holder ? Described(*holder) : L"another fbwfctl";
}

} // namespace

std::wstring Described(const LockHolder& holder)
{
    return holder.command + L" (process " + std::to_wstring(holder.processId) + L", since " + holder.since + L")";
}

MachineLock::MachineLock(const LockedMachine& machine, const std::wstring& command, DWORD waitSeconds,
                         TextSink& waiting)
    : mutex(OpenMutex(machine)), record(OpenRecord(machine)), view(MapRecord(record))
{
    if (!Owned(WaitForSingleObject(mutex.Get(), 0))) {
        if (waitSeconds > 0)
            waiting.Write(L"fbwfctl: " + HolderText(ReadHolder(view.Get())) +
                          L" is changing the machine; waiting up to " + Seconds(waitSeconds) + L" for it to finish.\n");
        if (!Owned(WaitForSingleObject(mutex.Get(), waitSeconds * 1000)))
            throw MachineBusy(HolderText(ReadHolder(view.Get())) + L" is changing the machine" +
                              (waitSeconds > 0 ? L" still after " + Seconds(waitSeconds) : L"") +
                              L", so nothing was changed. Run the command again once it has finished, or give it "
                              L"--wait SECONDS to wait for it.");
    }
    WriteHolder(view.Get(), command, GetCurrentProcessId());
}

MachineLock::~MachineLock()
{
    WriteHolder(view.Get(), L"", 0);
    ReleaseMutex(mutex.Get());
}

std::optional<LockHolder> MachineLock::Holder(const LockedMachine& machine)
{
    const UniqueKernelHandle mutex = OpenMutex(machine);
    const UniqueKernelHandle record = OpenRecord(machine);
    const UniqueView view = MapRecord(record);
    if (Owned(WaitForSingleObject(mutex.Get(), 0))) {
        ReleaseMutex(mutex.Get());
        return std::nullopt;
    }
    return ReadHolder(view.Get());
}

} // namespace fbwfctl
