// fbwf_protect.cpp: the round trip of fbwf_protect.c in C++, with small
// owners that free every handle they hold, whatever way a scope is left.
//
//     fbwf_protect_cpp VOLUME EXCLUSION     e.g. fbwf_protect_cpp C: \Logs
//
// Switches the write filter on for the next session, protects VOLUME in it
// and lets writes below EXCLUSION through to the volume; then lists the
// volumes the next session protects, the exclusions of VOLUME and the files
// the overlay cache holds now. A refusal is thrown, and printed with its
// status, the status's name and its description.
//
// The handles come from the package's stand-in runtime (vara.h, vara.dll);
// a Quillon program gets them from the runtime it runs in. USAGE.txt gives
// the lines that build it (C++98 and later).
//
// Exit code: 0 done, 1 the write filter refused, 2 a wrong command line,
// 3 out of memory or a handle left alive.
#include <iostream>
#include <new>
#include <string>

#include "kxfbwfapi.h"
#include "vara.h"

namespace {

// A handle the runtime made, or out of memory.
template <class Handle>
Handle Made(Handle handle)
{
    if (!handle)
        throw std::bad_alloc();
    return handle;
}

std::string TextOf(KxHostString string)
{
    return std::string((*string)->text, static_cast<std::string::size_type>((*string)->count));
}

// The owners: each holds one handle and frees it when it goes. Not
// copyable, as a handle has one owner.
class HostString {
public:
    explicit HostString(const char* text = "") : handle(Made(VaraNewString(text))) {}
    ~HostString() { VaraFreeString(handle); }
    KxHostString Get() const { return handle; }
    std::string Text() const { return TextOf(handle); }
    void Clear() { VaraClearString(handle); }

private:
    HostString(const HostString&);
    HostString& operator=(const HostString&);
    KxHostString handle;
};

// Frees the element handles too, which the library's results leave to it.
class HostStringArray {
public:
    HostStringArray() : handle(Made(VaraNewStringArray())) {}
    ~HostStringArray() { VaraFreeStringArray(handle); }
    KxHostStringArray Get() const { return handle; }
    int32_t Count() const { return (*handle)->count; }
    std::string operator[](int32_t i) const { return TextOf((*handle)->elements[i]); }

private:
    HostStringArray(const HostStringArray&);
    HostStringArray& operator=(const HostStringArray&);
    KxHostStringArray handle;
};

class HostNumberArray {
public:
    HostNumberArray() : handle(Made(VaraNewNumberArray())) {}
    ~HostNumberArray() { VaraFreeNumberArray(handle); }
    KxHostNumberArray Get() const { return handle; }
    uint64_t operator[](int32_t i) const { return (*handle)->elements[i]; }

private:
    HostNumberArray(const HostNumberArray&);
    HostNumberArray& operator=(const HostNumberArray&);
    KxHostNumberArray handle;
};

struct Refusal {
    const char* function;
    int32_t status;
    std::string description; // empty for a failure the function does not expect
};

// The error handle of every call: cleared before each, so that a
// description in it belongs to the call that just failed.
class Calls {
public:
    KxHostString Error()
    {
        error.Clear();
        return error.Get();
    }
    void Check(const char* function, int32_t status) const
    {
        if (status != KX_FBWF_OK) {
            const Refusal refusal = {function, status, error.Text()};
            throw refusal;
        }
    }

private:
    HostString error;
};

std::ostream& operator<<(std::ostream& out, const HostStringArray& names)
{
    for (int32_t i = 0; i < names.Count(); ++i)
        out << ' ' << names[i];
    return out << (names.Count() == 0 ? " none" : "");
}

void Protect(Calls& calls, const HostString& volume, const HostString& exclusion)
{
    // The write filter takes volumes and exclusions only while it is
    // enabled for the next session.
    calls.Check("kx_fbwf_enable", kx_fbwf_enable(calls.Error()));
    std::cout << "The filter is enabled for the next session.\n";
    calls.Check("kx_fbwf_addVolume", kx_fbwf_addVolume(volume.Get(), calls.Error()));
    std::cout << volume.Text() << " is protected from the next session on.\n";
    calls.Check("kx_fbwf_addExclusivePath", kx_fbwf_addExclusivePath(volume.Get(), exclusion.Get(), calls.Error()));
    std::cout << "Writes below " << exclusion.Text() << " reach the volume from the next session on.\n";
}

void ListConfiguration(Calls& calls, const HostString& volume)
{
    const KxHostBool next = KX_FBWF_NEXT_SESSION;
    HostStringArray volumes;
    calls.Check("kx_fbwf_getProtectedVolumes", kx_fbwf_getProtectedVolumes(&next, volumes.Get(), calls.Error()));
    std::cout << "Protected in the next session:" << volumes << '\n';
    HostStringArray exclusions;
    calls.Check("kx_fbwf_getExclusionsOfVolume",
                kx_fbwf_getExclusionsOfVolume(&next, volume.Get(), exclusions.Get(), calls.Error()));
    std::cout << "Its exclusions in the next session:" << exclusions << '\n';
}

void ListCache(Calls& calls)
{
    HostStringArray volumes, files;
    HostNumberArray sizes, handles;
    int32_t count = 0;
    calls.Check("kx_fbwf_getEntriesInCache", kx_fbwf_getEntriesInCache(&count, volumes.Get(), files.Get(), sizes.Get(),
                                                                       handles.Get(), calls.Error()));
    // UWF counts no open handles: its count of 0 would say what it does not
    // know.
    HostString kind;
    calls.Check("kx_fbwf_getFilterKind", kx_fbwf_getFilterKind(kind.Get(), calls.Error()));
    const bool countsHandles = kind.Text() != "UWF";
    std::cout << "Files in the overlay cache now:" << (count == 0 ? " none" : "") << '\n';
    for (int32_t i = 0; i < count; ++i) {
        std::cout << "  " << volumes[i] << ' ' << files[i] << ", " << static_cast<unsigned long>(sizes[i]) << " bytes";
        if (countsHandles)
            std::cout << ", " << static_cast<unsigned long>(handles[i]) << " open handles";
        std::cout << '\n';
    }
}

int Run(const char* volumeName, const char* exclusionName)
{
    Calls calls;
    // Command-line arguments come in the ANSI code page, as the library
    // wants its texts.
    const HostString volume(volumeName), exclusion(exclusionName);
    try {
        Protect(calls, volume, exclusion);
        ListConfiguration(calls, volume);
        ListCache(calls);
    } catch (const Refusal& refusal) {
        std::cout << refusal.function << " refused: status " << refusal.status << ", "
                  << KxFbwfStatusName(refusal.status);
        // Without a description the details are in the library's
        // diagnostics (USAGE.txt, Diagnostics).
        std::cout << (refusal.description.empty() ? " (no description)" : ": " + refusal.description) << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cout << "usage: fbwf_protect_cpp VOLUME EXCLUSION, e.g. fbwf_protect_cpp C: \\Logs\n";
        return 2;
    }
    // Before the first call: the library makes and resizes handles through
    // this runtime.
    SetVARAModule(VaraModule());
    int exitCode;
    try {
        exitCode = Run(argv[1], argv[2]);
    } catch (const std::bad_alloc&) {
        std::cout << "out of memory\n";
        return 3;
    }
    // Every owner is gone: a handle still alive is a leak.
    if (VaraLiveHandles() != 0) {
        std::cout << VaraLiveHandles() << " handles left alive\n";
        return 3;
    }
    return exitCode;
}
