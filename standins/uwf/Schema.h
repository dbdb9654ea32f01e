// The classes of the simulated namespace root\StandardCimv2\embedded: their
// properties and methods with their parameters, as Microsoft documents them
// (docs/uwf.md gives the names chosen where the documentation disagrees).
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <string>
#include <vector>

namespace uwfsim {

struct PropertyDef {
    const wchar_t* name;
    CIMTYPE type;
    bool key;
};

// A method's parameter; an array of embedded objects names their class.
struct ParameterDef {
    const wchar_t* name;
    CIMTYPE type;
    const wchar_t* embeddedClass;
};

struct MethodDef {
    const wchar_t* name;
    std::vector<ParameterDef> in;
    std::vector<ParameterDef> out; // ReturnValue comes first, not listed here
    // Needs an administrator: every change, and a few reads.
    bool needsAdministrator;
};

struct ClassDef {
    const wchar_t* name;
    std::vector<PropertyDef> properties;
    std::vector<MethodDef> methods;
};

// Names compare case aside, one upper case unit by unit, as WMI compares
// class names and NTFS file names.
bool SameName(const std::wstring& a, const std::wstring& b);

// The class of that name; null for one the namespace lacks.
const ClassDef* FindClass(const std::wstring& name);
const MethodDef* FindMethod(const ClassDef& owner, const std::wstring& name);
const PropertyDef* FindProperty(const ClassDef& owner, const std::wstring& name);

namespace classes {
inline constexpr const wchar_t* kFilter = L"UWF_Filter";
inline constexpr const wchar_t* kVolume = L"UWF_Volume";
inline constexpr const wchar_t* kOverlay = L"UWF_Overlay";
inline constexpr const wchar_t* kOverlayConfig = L"UWF_OverlayConfig";
inline constexpr const wchar_t* kExcludedFile = L"UWF_ExcludedFile";
inline constexpr const wchar_t* kOverlayFile = L"UWF_OverlayFile";
} // namespace classes

} // namespace uwfsim
