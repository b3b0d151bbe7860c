#pragma once

// The viewer's landing page ("/home-screen"): a fixed header over the rows of trending
// movies, the premium banner, continue watching, new releases and popular collections.
// After its first frame it brings the catalogue and the user's viewing and purchase data up
// to date and signs ahead the titles the user is most likely to resume; meanwhile it shows a
// skeleton. It owns no catalogue data: the rows read the scope's holders when they are built.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/core/screen_context.h"
#include "app/models/identity/media_metadata.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/ui/media_view_model.h"
#include "app/models/ui/video_player_args.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class HomeSkeleton;
namespace kv {
class RefreshArea;
}

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // How many of the most recently viewed unfinished titles are signed ahead.
    static constexpr int kSignAheadCount = 5;

    explicit HomeScreen(QWidget* parent = nullptr);

    // True from construction until the first load ends, and during every later one.
    [[nodiscard]] bool isLoading() const { return loading_; }

    // The load: sync, the user's metadata and purchases, the catalogue holders, then the
    // sign-ahead, which it starts and leaves running. Never fails; a failure is logged.
    QCoro::Task<> loadInitialData();
    // Starts a signing request for each movie and episode of `records` and waits for none.
    QCoro::Task<> preWarmSignatures(QList<MediaMetadata> records);
    // Pull-to-refresh: the load again, then a confirmation while the screen is shown.
    QCoro::Task<> handleRefresh();

    // The rows' callbacks.
    void handleSeeAllTap(const QString& key);
    void handleMovieTap(const Movie& movie);
    void handleCollectionTap(const Collection& collection);
    void handleProfileTap();
    void handleSearchTap();
    void handleContinueWatchingTap(const MediaViewModel& row);

    // The player's arguments for a continue-watching row; nullopt for a row without a title
    // source (a collection row), which opens nothing.
    [[nodiscard]] static std::optional<VideoPlayerArgs> playerArgsFor(const MediaViewModel& row);

    [[nodiscard]] QWidget* header() const { return header_; }
    [[nodiscard]] HomeSkeleton* skeleton() const { return skeleton_; }
    [[nodiscard]] kv::RefreshArea* refreshArea() const { return refresh_; }
    // The column of rows; replaced by every rebuild.
    [[nodiscard]] QWidget* rows() const { return rows_; }

signals:
    void loadingChanged(bool loading);

private:
    void setLoading(bool loading);
    void rebuildRows();
    void refreshRows();
    // Adds the rows and the banner, top to bottom, to the new column.
    void buildRows(QVBoxLayout* column);
    void push(const QString& route, const QVariant& argument = {});

    ScreenContext& app_;
    bool loading_ = true;
    QWidget* header_ = nullptr;
    QStackedLayout* body_ = nullptr;
    HomeSkeleton* skeleton_ = nullptr;
    kv::RefreshArea* refresh_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> rows_;
};
