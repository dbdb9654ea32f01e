/*
 * Holds a fixed description of the simulated namespace: each class with its properties, and its
 * methods with their in and out parameters. The table is built once on first use and never
 * changes. Lookups by class, method or property name all go through FindNamed, so they share
 * SameName's case-blind comparison. They return pointers into the static table, which stay valid
 * for the rest of the process, or null when the name is absent.
 */
#include "Schema.h"

#include <algorithm>

#include "kx/orka/osdep/UpperCaseUnit.h"

namespace uwfsim {

namespace {

// These flags only make the table readable. kKey fills PropertyDef::key, and kAdmin and kAnyone
// fill MethodDef::needsAdministrator.
constexpr bool kKey = true;
constexpr bool kAdmin = true;
constexpr bool kAnyone = false;
// This is the type of an out parameter that holds an array of embedded objects; the parameter's
// third field names the class of those objects.
constexpr CIMTYPE kObjects = CIM_OBJECT | CIM_FLAG_ARRAY;

// One table of the namespace; the parameter names are the ones the method
// pages use.
const std::vector<ClassDef>& Classes()
{
    // The function-local static is initialised once, even with several threads, and is never
    // modified afterwards, so pointers to its elements stay valid. In this table, FindExclusion
    // and GetExclusions are the only methods open to anyone. UWF_ExcludedFile and UWF_OverlayFile
    // have no methods and no key.
    static const std::vector<ClassDef> all = {
        {classes::kFilter,
         {{L"Id", CIM_STRING, kKey}, {L"CurrentEnabled", CIM_BOOLEAN, false}, {L"NextEnabled", CIM_BOOLEAN, false}},
         {{L"Enable", {}, {}, kAdmin},
          {L"Disable", {}, {}, kAdmin},
          {L"ResetSettings", {}, {}, kAdmin},
          {L"ShutdownSystem", {}, {}, kAdmin},
          {L"RestartSystem", {}, {}, kAdmin}}},
        {classes::kVolume,
         {{L"CurrentSession", CIM_BOOLEAN, kKey},
          {L"DriveLetter", CIM_STRING, kKey},
          {L"VolumeName", CIM_STRING, kKey},
          {L"BindByDriveLetter", CIM_BOOLEAN, false},
          {L"CommitPending", CIM_BOOLEAN, false},
          {L"Protected", CIM_BOOLEAN, false}},
         {{L"CommitFile", {{L"FileName", CIM_STRING, nullptr}}, {}, kAdmin},
          {L"CommitFileDeletion", {{L"FileName", CIM_STRING, nullptr}}, {}, kAdmin},
          {L"Protect", {}, {}, kAdmin},
          {L"Unprotect", {}, {}, kAdmin},
          {L"SetBindByDriveLetter", {{L"bBindByDriveLetter", CIM_BOOLEAN, nullptr}}, {}, kAdmin},
          {L"AddExclusion", {{L"FileName", CIM_STRING, nullptr}}, {}, kAdmin},
          {L"RemoveExclusion", {{L"FileName", CIM_STRING, nullptr}}, {}, kAdmin},
          {L"RemoveAllExclusions", {}, {}, kAdmin},
          {L"FindExclusion", {{L"FileName", CIM_STRING, nullptr}}, {{L"bFound", CIM_BOOLEAN, nullptr}}, kAnyone},
          {L"GetExclusions", {}, {{L"ExcludedFiles", kObjects, classes::kExcludedFile}}, kAnyone}}},
        {classes::kOverlay,
         {{L"Id", CIM_STRING, kKey},
          {L"OverlayConsumption", CIM_UINT32, false},
          {L"AvailableSpace", CIM_UINT32, false},
          {L"CriticalOverlayThreshold", CIM_UINT32, false},
          {L"WarningOverlayThreshold", CIM_UINT32, false}},
         {{L"GetOverlayFiles",
           {{L"Volume", CIM_STRING, nullptr}},
           {{L"OverlayFiles", kObjects, classes::kOverlayFile}},
           kAdmin},
          {L"SetWarningThreshold", {{L"size", CIM_UINT32, nullptr}}, {}, kAdmin},
          {L"SetCriticalThreshold", {{L"size", CIM_UINT32, nullptr}}, {}, kAdmin}}},
        {classes::kOverlayConfig,
         {{L"CurrentSession", CIM_BOOLEAN, kKey}, {L"Type", CIM_UINT32, false}, {L"MaximumSize", CIM_SINT32, false}},
         {{L"SetType", {{L"type", CIM_UINT32, nullptr}}, {}, kAdmin},
          {L"SetMaximumSize", {{L"size", CIM_UINT32, nullptr}}, {}, kAdmin}}},
        {classes::kExcludedFile, {{L"FileName", CIM_STRING, false}}, {}},
        {classes::kOverlayFile, {{L"FileName", CIM_STRING, false}, {L"FileSize", CIM_UINT64, false}}, {}},
    };
    return all;
}

// This is a linear search in which the first match wins. The returned pointer points into defs, so
// defs must outlive it; that holds for the static table and for a ClassDef's members.
template <class Def>
const Def* FindNamed(const std::vector<Def>& defs, const std::wstring& name)
{
    const auto found = std::find_if(defs.begin(), defs.end(), [&](const Def& def) { return SameName(def.name, name); });
    return found == defs.end() ? nullptr : &*found;
}

} // namespace

// The four-iterator std::equal returns false when the lengths differ, so a prefix never matches.
// Comparing L"uwf_filter" with L"UWF_Filter" gives true. The comparison goes by UTF-16 code unit,
// so each half of a surrogate pair is compared on its own.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    // As NTFS and the library compare: one upper case, unit by unit. A
    // linguistic comparison would take straße and strasse for one name.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return kx::orka::osdep::UpperCaseUnit(x) == kx::orka::osdep::UpperCaseUnit(y);
    });
}

const ClassDef* FindClass(const std::wstring& name)
{
    return FindNamed(Classes(), name);
}

// The result points into owner.methods, so it is valid only while owner lives.
const MethodDef* FindMethod(const ClassDef& owner, const std::wstring& name)
{
    return FindNamed(owner.methods, name);
}

const PropertyDef* FindProperty(const ClassDef& owner, const std::wstring& name)
{
    return FindNamed(owner.properties, name);
}

} // namespace uwfsim
