#pragma once

// The column rule of the catalogue grids, on the width the grid itself is given.
namespace GridColumns {

// Width over height of every grid cell.
inline constexpr double kCellAspect = 0.65;
// The width from which the movies and collections grids show six columns; the series grid
// starts at 1240.
inline constexpr int kSixColumnsFrom = 1200;
inline constexpr int kSeriesSixColumnsFrom = 1240;

// 6 from `sixFrom`, 4 from 900, 3 from 600, else 2.
[[nodiscard]] int columnsFor(int width, int sixFrom = kSixColumnsFrom);

}  // namespace GridColumns
