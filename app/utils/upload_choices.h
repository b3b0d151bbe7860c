#pragma once

#include <QString>
#include <QStringList>

// The choices the upload forms offer for a DJ and for genres, and how their chips read.

[[nodiscard]] const QStringList& suggestedDjNames();
[[nodiscard]] const QStringList& genreChoices();

// A DJ chip is selected when the DJ text, trimmed, equals its name ignoring case.
[[nodiscard]] bool djChipSelected(const QString& djText, const QString& chipName);
// The genres with `genre` appended (selected) or removed (deselected): the order of picking
// is kept.
[[nodiscard]] QStringList toggledGenres(QStringList genres, const QString& genre, bool selected);
