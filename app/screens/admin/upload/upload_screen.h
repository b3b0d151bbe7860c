#pragma once

// The uploader's dashboard ("/admin-upload-screen" and the upload shell's first tab): three
// tabs (movies, series, collections), each with its statistics, up to five cards, a search
// field, a filter sheet and a refresh, and the "Upload" button that opens the action sheet
// leading to the three upload screens. Everything shown comes from the catalogue holders;
// the search text and filters it sets are the holders' own and outlive the dashboard.

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "app/core/screen_context.h"
#include "app/models/posters/poster_enums.h"
#include "app/models/ui/upload_card_model.h"
#include "app/utils/filter_utils.h"

class QLabel;
class QStackedWidget;
class QTabBar;
class QVariantAnimation;
class QToolButton;
class ResponsiveLayout;
class UploadBody;
class UploadFilterButton;
namespace kv {
class Button;
class ProgressRing;
class TextField;
}  // namespace kv

class UploadScreen : public QWidget {
    Q_OBJECT
public:
    // How a load ended: only a clean load is confirmed to the user.
    enum class LoadOutcome { loaded, noUser, failed };

    explicit UploadScreen(QWidget* parent = nullptr);

    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] bool isRefreshing() const { return refreshing_; }
    [[nodiscard]] int activeTab() const { return tab_; }
    void setActiveTab(int index);

    // Reloads the three holders from their boxes, side by side; reports a missing user or a
    // failure with a snack bar.
    QCoro::Task<LoadOutcome> loadInitialData();
    // The load again, once at a time; "Uploads refreshed" after a clean one.
    QCoro::Task<> handleRefresh();
    void showUploadActionSheet();
    void showFilterBottomSheet();
    void handleEdit(const UploadCardModel& card);
    void handlePublish(const UploadCardModel& card);
    void handlePreview(const UploadCardModel& card);
    void handleDelete(const UploadCardModel& card);

    // The active tab's kind, cards, statistics, filters and options.
    [[nodiscard]] PosterCategory activeCategory() const;
    [[nodiscard]] QList<UploadCardModel> activeCards() const;
    [[nodiscard]] QVariantMap calculateRealStats() const;
    [[nodiscard]] FilterMap activeFilters() const;
    void setActiveFilters(const FilterMap& filters);
    void onSearch(const QString& text);

    [[nodiscard]] UploadBody* body() const;
    [[nodiscard]] kv::TextField* searchField() const { return search_; }
    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] UploadFilterButton* filterButton() const { return filterButton_; }
    [[nodiscard]] QToolButton* refreshButton() const { return refreshButton_; }
    [[nodiscard]] kv::Button* uploadButton() const { return fab_; }
    [[nodiscard]] QTabBar* tabBar() const { return tabs_; }

signals:
    void loadingChanged(bool loading);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setLoading(bool loading);
    void setRefreshing(bool refreshing);
    void rebuild();
    void applyWidth();
    void fill(UploadBody& body);
    std::unique_ptr<QWidget> makeBody(int form);
    void onTabChanged(int index);
    void placeFab();
    void openUploadRoute(const QString& route, const QString& logLine);
    void showErrorSnackBar(const QString& message);
    void showSuccessSnackBar(const QString& message);

    ScreenContext& app_;
    int tab_ = 0;
    bool loading_ = true;
    bool refreshing_ = false;
    QLabel* title_ = nullptr;
    kv::TextField* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    UploadFilterButton* filterButton_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    kv::ProgressRing* refreshRing_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loadingView_ = nullptr;
    ResponsiveLayout* layouts_ = nullptr;
    kv::Button* fab_ = nullptr;
    // The floating button scales in from the first frame; its full rect is fabRect_.
    QVariantAnimation* fabAnimation_ = nullptr;
    QRect fabRect_;
};
