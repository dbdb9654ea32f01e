/*
 * Table sizes each column to its widest cell, header included, as rows are added, so every row
 * must be added before the lines are rendered; lines rendered earlier keep the widths of that
 * time. The helpers below format numbers for a person: grouped by the user's locale, thresholds in
 * MB when exact, and percentages with one decimal.
 */
#include "fbwfctl/output/Table.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/Megabyte.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

Table::Table(std::vector<Column> columns) : columns(std::move(columns))
{
    for (const Column& column : this->columns)
        widths.push_back(column.header.size());
}

void Table::AddRow(std::vector<std::wstring> cells)
{
    // Short rows get empty cells and long ones lose the extra, so each row has one cell per
    // column, as RenderLine's indexing of widths and columns needs.
    cells.resize(columns.size());
    // A name with a control character in it, which a host program may have
    // handed the write filter, would otherwise move the cursor or end the
    // line on the terminal.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = Printable(cells[i]);
        widths[i] = std::max(widths[i], cells[i].size());
    }
    rows.push_back(std::move(cells));
}

std::wstring Table::RenderLine(const std::vector<std::wstring>& cells) const
{
    std::wstring line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Never negative: AddRow and the constructor made each width at least every cell's size.
        const std::wstring padding(widths[i] - cells[i].size(), L' ');
        if (i > 0)
            line += L"  ";
        if (columns[i].align == Align::Right)
            line += padding + cells[i];
        else
            line += cells[i] + padding;
    }
    // Trailing blanks of a left-aligned last column are noise in a file.
    line.erase(line.find_last_not_of(L' ') + 1);
    return line + L"\n";
}

std::wstring Table::RenderHeader() const
{
    std::vector<std::wstring> headers, rules;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        headers.push_back(columns[i].header);
        rules.push_back(std::wstring(widths[i], L'-'));
    }
    return RenderLine(headers) + RenderLine(rules);
}

std::wstring Table::RenderRow(std::size_t row) const
{
    return RenderLine(rows[row]);
}

std::wstring GroupedNumber(unsigned long long value)
{
    const std::wstring digits = std::to_wstring(value);
    wchar_t grouped[64];
    NUMBERFMTW format{};
    // The defaults stay when GetLocaleInfoW fails; four characters hold a separator of up to three
    // plus its terminator.
    wchar_t decimal[4] = L".", thousand[4] = L",";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 4);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 4);
    format.NumDigits = 0;
    format.LeadingZero = 1;
    // Groups of three with the locale's separator, e.g. 1234567 becomes 1,234,567 for a comma.
    format.Grouping = 3;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    format.NegativeOrder = 1;
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, grouped, 64) == 0)
        return digits;
    return grouped;
}

std::wstring ThresholdText(std::uint64_t bytes)
{
    using kx::common::kMegabyte;
    // Only an exact multiple is shown in MB; any other value is shown in bytes, so no rounding
    // hides a remainder.
    if (bytes % kMegabyte == 0)
        return GroupedNumber(bytes / kMegabyte) + L" MB";
    return GroupedNumber(bytes) + L" bytes";
}

std::wstring PercentText(double percent)
{
    // A little in use is not nothing.
    if (percent > 0 && percent < 0.05)
        return L"<0.1%";
    wchar_t text[32];
    swprintf(text, 32, L"%.1f%%", percent);
    return text;
}

} // namespace fbwfctl
