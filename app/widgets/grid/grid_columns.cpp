/*
 * Tests width thresholds from the widest down, so the first match decides the columns.
 */
#include "app/widgets/grid/grid_columns.h"

namespace GridColumns {

int columnsFor(int width, int sixFrom) {
    if (width >= sixFrom) return 6;
    if (width >= 900) return 4;
    if (width >= 600) return 3;
    return 2;
}

}  // namespace GridColumns
