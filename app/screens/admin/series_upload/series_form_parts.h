#pragma once

// Small pieces the series forms share: headings, labels with the required mark, cards, and
// the choice and filter chip rows.

#include <QFrame>
#include <QStringList>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace kv {
class FilterChip;
}

namespace series_upload {

[[nodiscard]] QLabel* heading(const QString& text);
// "<text>" followed by a red "*" when required.
[[nodiscard]] QLabel* fieldLabel(const QString& text, bool required);
// A rounded card of the card colour; `column` receives its layout.
[[nodiscard]] QFrame* card(QVBoxLayout*& column, const QString& objectName = {});

// A wrapping row of chips, one per label; `onClick` gets the label's index.
struct ChipRow {
    QWidget* widget = nullptr;
    QList<kv::FilterChip*> chips;
};
[[nodiscard]] ChipRow chipRow(const QStringList& labels, std::function<void(int)> onClick);

}  // namespace series_upload
