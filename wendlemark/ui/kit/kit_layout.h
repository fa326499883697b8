// The kit's layout arithmetic, free of Qt Quick: the compact threshold, the
// bottom inset, the widths of a column table and the wrapping of a header's
// actions. The QML faces (the attached Metrics, TableLayout, KitLayout) are
// thin wrappers over these.
#pragma once

#include <optional>
#include <vector>

namespace wendlemark {

// Below this window width the compact (phone-like) layout applies.
inline constexpr double kCompactBelow = 640;

// True for a width under 640; exactly 640, wider, or not a number: desktop.
bool isCompactWidth(double width) noexcept;

// The bottom padding under a page's last control: the platform's safe-area
// padding when it is above 0, else 34 compact and 12 on the desktop.
double bottomInset(double safeBottom, bool compact) noexcept;

// One column of a table. Without a width the column is flexible and shares
// the space left over by round(flex × 10); with one it scales with the
// table, unless it is fixed. `least` is the room its content needs (its
// title on one line, a status on its two lines); a scalable column needs no
// more than its width.
struct TableColumnSpec {
    std::optional<double> width;
    double flex = 1;
    bool fixed = false;
    double least = 0;
};

inline constexpr double kColumnGap = 20;

// Every column's width in a row of available width `available`: fixed
// columns keep their widths, scalable ones shrink together to no less
// than 45 %, flexible ones take the rest (never less than 0). A column
// left narrower than its `least` then takes the difference from the
// columns wider than theirs, in proportion to what each has to spare; when
// the row is too narrow for every column's need, the columns with room to
// spare come down to their needs and those short of theirs share what that
// frees in proportion to what each lacks.
std::vector<double> columnWidths(const std::vector<TableColumnSpec>& columns, double available);

// The left edge of each column, with kColumnGap between columns.
std::vector<double> columnOffsets(const std::vector<double>& widths);

// Items of the given widths laid out in lines of at most `maxWidth`, in
// list order, `gap` between neighbours; an item wider than a line stands
// alone. Each line is right-aligned in a box as wide as the widest line.
struct WrappedItem {
    int line = 0;
    double x = 0;
};
struct WrappedLines {
    std::vector<WrappedItem> items;
    double width = 0;
    int lines = 0;
};
WrappedLines wrapLines(const std::vector<double>& widths, double maxWidth, double gap);

}  // namespace wendlemark
