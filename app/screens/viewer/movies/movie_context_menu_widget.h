#pragma once

#include <QWidget>
#include <functional>

#include "app/models/posters/movie.h"

class QPushButton;

// The long-press menu of a movie card, shown in a bottom sheet: a header with the poster,
// title, DJ and "<duration> • <quality>", then the watchlist, download, share and similar
// options. An enabled option closes the sheet, then runs its action; "Downloaded" is
// disabled and does nothing.
class MovieContextMenuWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const Movie&)> watchlist;
        std::function<void(const Movie&)> download;
        std::function<void(const Movie&)> share;
        std::function<void(const Movie&)> similar;
    };

    MovieContextMenuWidget(Movie movie, bool inWatchlist, bool downloaded, Actions actions,
                           QWidget* parent = nullptr);

    // Opens the menu in a modal bottom sheet over `context`'s window.
    static void open(QWidget* context, const Movie& movie, bool inWatchlist, bool downloaded,
                     Actions actions);

    [[nodiscard]] QList<QPushButton*> options() const { return options_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* addOption(const QString& icon, const QString& text,
                           std::function<void(const Movie&)> action, bool isDisabled = false);

    Movie movie_;
    QList<QPushButton*> options_;
};
