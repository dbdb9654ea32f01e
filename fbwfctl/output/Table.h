#pragma once
// A plain-text table with aligned columns: a header, a rule, then the rows.
#include <cstdint>
#include <string>
#include <vector>

namespace fbwfctl {

enum class Align { Left, Right };

struct Column {
    std::wstring header;
    Align align = Align::Left;
};

class Table {
public:
    explicit Table(std::vector<Column> columns);
    void AddRow(std::vector<std::wstring> cells);
    std::size_t RowCount() const { return rows.size(); }

    // Header and rule, each line ended by a line break.
    std::wstring RenderHeader() const;
    std::wstring RenderRow(std::size_t row) const;

private:
    std::wstring RenderLine(const std::vector<std::wstring>& cells) const;

    std::vector<Column> columns;
    std::vector<std::vector<std::wstring>> rows;
    std::vector<std::size_t> widths;
};

// A number with the user's digit grouping, e.g. 1,048,576.
std::wstring GroupedNumber(unsigned long long value);
// The cache threshold, which the write filter reports in bytes and takes in
// megabytes: "64 MB", or the bytes when they are not whole megabytes.
std::wstring ThresholdText(std::uint64_t bytes);
// A share with one decimal, e.g. "12.5%".
std::wstring PercentText(double percent);

} // namespace fbwfctl
