#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

// A page with an app bar carrying its title and one line of text centred in the body, in
// the theme's text colour unless `textColor` is given. It keeps no state and takes no input.
class TitledTextPage : public QWidget {
    Q_OBJECT
public:
    TitledTextPage(const QString& title, const QString& text,
                   std::optional<QColor> textColor = std::nullopt, QWidget* parent = nullptr);
};
