#pragma once

// The search over the three catalogues ("/search-screen", optional argument
// {"initialQuery": text}). Typing searches 300 ms after the last edit; text put into the
// field by the screen (a chip, a suggestion, the argument) searches at once and cancels a
// pending search, as clearing the field does. The search holder is shared by every search
// screen: a closing screen clears the search only when it started the current one.
// It builds the design's RecentSearchesWidget, TrendingContentWidget and EmptySearchWidget.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/core/screen_context.h"
#include "app/providers/catalogue/search_result.h"
#include "app/screens/viewer/search/search_bar_widget.h"
#include "app/screens/viewer/search/search_text.h"
#include "app/widgets/grid/poster_grid_model.h"

class DelegateImageSource;
class PosterGridView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SearchProvider;
namespace kv {
class TextField;
}

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    explicit SearchScreen(QWidget* parent = nullptr);
    ~SearchScreen() override;

    [[nodiscard]] kv::TextField* field() const { return field_; }
    [[nodiscard]] QToolButton* clearButton() const { return bar_->clearButton(); }
    [[nodiscard]] SearchText::SearchState state() const;
    [[nodiscard]] bool hasPendingSearch() const { return debounce_.isActive(); }
    [[nodiscard]] PosterGridView* resultsView() const { return results_; }
    [[nodiscard]] const PosterGridModel<SearchResult>& resultsModel() const { return model_; }
    [[nodiscard]] QList<QPushButton*> suggestionButtons() const { return suggestions_; }
    [[nodiscard]] QWidget* recentSection() const { return recent_; }

    // Puts `text` in the field and searches it now.
    void searchNow(const QString& text);
    // Empties the field and ends the search.
    void clearField();

    // The quick actions of a result.
    void showQuickActions(const SearchResult& result);
    void toggleWatchlist(const SearchResult& result);
    void download(const SearchResult& result);
    void share(const SearchResult& result);
    void openResult(const SearchResult& result);

    // Whether the result rows are drawn for a premium user (no prices).
    [[nodiscard]] bool viewerIsPremium() const { return premium_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onEdited(const QString& text);
    void startSearch(const QString& text);
    void rebuild();
    void rebuildRecent();
    void rebuildTrending();
    void rebuildEmpty();
    void showSnack(const QString& message, const QColor& background);
    void replaceWithSearch(const QVariant& argument);

    ScreenContext& app_;
    SearchProvider& search_;
    // Which screen started the search the holder shows; a closing screen clears only its own.
    quint64 token_;
    QTimer debounce_;
    QString pendingText_;
    // The first show takes the focus and reads the route's argument.
    bool shownBefore_ = false;
    bool premium_ = false;

    SearchBarWidget* bar_;
    kv::TextField* field_;
    QWidget* recent_;
    QVBoxLayout* recentLayout_;
    QStackedWidget* body_;
    QWidget* loading_;
    QWidget* trending_;
    QVBoxLayout* trendingLayout_;
    QWidget* empty_;
    QVBoxLayout* emptyLayout_;
    QList<QPushButton*> suggestions_;
    PosterGridModel<SearchResult> model_;
    PosterGridView* results_;
    DelegateImageSource* movieImages_ = nullptr;
    DelegateImageSource* seriesImages_ = nullptr;
    DelegateImageSource* collectionImages_ = nullptr;
};
