#pragma once

// The label-and-value box of the narrow details layouts ("Resolution", "Age Rating",
// "Price", ...), and the rows each kind of title shows in it.

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/posters/poster_enums.h"

struct InfoRow {
    QString label;
    QString value;
    bool operator==(const InfoRow&) const = default;
};

namespace InfoRows {

// "Resolution" (the quality's display label), "Age Rating" (the rating's value name in title
// case) and, unless the user is premium, "Price" ("Ksh. <price>").
[[nodiscard]] QList<InfoRow> common(VideoQuality quality, ContentRating rating, qint64 price,
                                    bool premiumUser);

// The box; its value labels are named "info:<label>".
[[nodiscard]] QWidget* box(const QList<InfoRow>& rows, QWidget* parent);

}  // namespace InfoRows
