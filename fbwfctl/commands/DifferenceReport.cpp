/*
 * Turns a Comparison into a DifferenceReport. ReportDifferences walks the differences in their
 * order and hands each to Lines, which appends one JSON record and one indented text line for it,
 * so the records and the text always hold the same differences in the same order. Lines keeps
 * references to the two names and to the report being built, so it lives only as long as
 * ReportDifferences' locals. An exclusion difference on a volume that the session keeps unlisted
 * gets neither a record nor a line.
 */
#include "fbwfctl/commands/DifferenceReport.h"

#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// Holds only references to the caller's strings and report; each method appends to both
// report.records and report.text so the two stay in step.
struct Lines {
    const std::wstring& documentName;
    const std::wstring& sessionName;
    DifferenceReport& report;

    void Setting(const Difference& setting)
    {
        // A flag setting carries 0 or nonzero in the same integer as a byte count. Its record gets
        // a JSON boolean, while every other setting gets the raw number.
        const bool flag = setting.value == ChangeValue::Flag;
        const Json inDocument = flag ? Json(setting.inDocument != 0) : Json(setting.inDocument);
        const Json onMachine = flag ? Json(setting.onMachine != 0) : Json(setting.onMachine);
        report.records.push_back(
            {{"kind", "setting"}, {"name", setting.setting}, {"document", inDocument}, {"machine", onMachine}});
        report.text += L"  " + Wide(setting.setting) + L": " + Shown(setting, setting.inDocument) + L" in " +
                       documentName + L", " + Shown(setting, setting.onMachine) + L" in " + sessionName + L"\n";
    }

    void Volume(const std::wstring& volume, bool onlyInDocument)
    {
        // onlyInDocument picks both the record's "onlyIn" value and which name the text line ends
        // with.
        report.records.push_back(
            {{"kind", "volume"}, {"volume", JsonString(volume)}, {"onlyIn", onlyInDocument ? "document" : "machine"}});
        report.text +=
            L"  volume " + volume + L" protected only in " + (onlyInDocument ? documentName : sessionName) + L"\n";
    }

    void Exclusion(const std::wstring& volume, const std::wstring& path, bool onlyInDocument)
    {
        report.records.push_back({{"kind", "exclusion"},
                                  {"volume", JsonString(volume)},
                                  {"path", JsonString(path)},
                                  {"onlyIn", onlyInDocument ? "document" : "machine"}});
        // The text passes the path through Printable, while the record keeps it as a JSON string.
        report.text += L"  exclusion " + Printable(path) + L" on " + volume + L" only in " +
                       (onlyInDocument ? documentName : sessionName) + L"\n";
    }

    static std::wstring Shown(const Difference& setting, std::uint64_t value)
    {
        // Byte-valued settings are shown as a threshold text; any other kind is on when nonzero
        // and off at zero.
        if (setting.value == ChangeValue::Bytes)
            return ThresholdText(value);
        return value ? L"on" : L"off";
    }

    static std::wstring Wide(const char* name)
    {
        // Each char up to the terminating NUL is cast to wchar_t on its own, with no code-page
        // conversion.
        std::wstring wide;
        for (const char* c = name; *c; ++c)
            wide += static_cast<wchar_t>(*c);
        return wide;
    }
};

} // namespace

// The exclusions of a volume that the session keeps unlisted are not
// compared: a note about them says so instead.
DifferenceReport ReportDifferences(const Comparison& comparison, const std::wstring& documentName,
                                   const std::wstring& sessionName)
{
    DifferenceReport report;
    Lines lines{documentName, sessionName, report};
    // Setting and Volume differences are always reported. Any other kind is treated as an
    // exclusion and is dropped when its volume is in comparison.unlisted.
    for (const Difference& difference : comparison.differences) {
        const std::wstring volume = difference.volume.Shown();
        if (difference.kind == DifferenceKind::Setting)
            lines.Setting(difference);
        else if (difference.kind == DifferenceKind::Volume)
            lines.Volume(volume, difference.onlyInDocument);
        else if (!HoldsVolume(comparison.unlisted, difference.volume))
            lines.Exclusion(volume, difference.path, difference.onlyInDocument);
    }
    return report;
}

} // namespace fbwfctl
