#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/models/posters/movie.h"

class QPushButton;

// "Similar to <title>": one row per similar movie (poster, title, DJ) and "Close". A tap on
// a row closes the dialog, then calls `onPick` with its movie.
class SimilarMoviesDialog : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<void(const Movie&)>;

    SimilarMoviesDialog(const Movie& movie, QList<Movie> similar, Pick onPick,
                        QWidget* parent = nullptr);

    static void open(QWidget* context, const Movie& movie, QList<Movie> similar, Pick onPick);

    [[nodiscard]] QList<QPushButton*> rows() const { return rows_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }

private:
    QList<QPushButton*> rows_;
    QPushButton* close_;
};
