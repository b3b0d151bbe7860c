#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/providers/catalogue/search_result.h"

class CollectionsProvider;
class MoviesProvider;
class SeriesProvider;
namespace kv {
class PreferencesStore;
}

// The search over the three catalogue holders' current lists, its result filters and sort,
// the user's recent searches (kept in the preferences store) and the popular suggestions.
// Everything runs on the UI thread; a search finishes within the call that starts it.
// The holders and the store must outlive this object.
class SearchProvider : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kRecentSearchesKey = "unifiedRecentSearches";
    static constexpr qsizetype kMaxRecentSearches = 10;

    // Reads the stored recent searches before returning, so that no search can overtake
    // the load. Without a store, the process's preferences store.
    SearchProvider(CollectionsProvider& collections, MoviesProvider& movies, SeriesProvider& series,
                   kv::PreferencesStore* prefs = nullptr, QObject* parent = nullptr);

    // The last trimmed search text; empty when no search is active.
    [[nodiscard]] const QString& query() const { return query_; }
    [[nodiscard]] const QList<SearchResult>& results() const { return results_; }
    [[nodiscard]] bool isLoading() const { return isLoading_; }
    // Newest first, at most kMaxRecentSearches.
    [[nodiscard]] const QStringList& recentSearches() const { return recentSearches_; }
    // "contentType" (list of texts), "genre" (list of texts), "price" (a text).
    [[nodiscard]] const QVariantMap& filters() const { return filters_; }
    [[nodiscard]] const QString& sortBy() const { return sortBy_; }

    // Searches the titles of movies, series and collections for the trimmed text and adds
    // it to the recent searches. A blank text clears the results and the query and leaves
    // the recent searches alone.
    QCoro::Task<> performSearch(QString text);
    // "newest", "popular", "alphabetical"; anything else orders by rating. A new key
    // re-runs the current search.
    void applySort(const QString& sortKey);
    // Replaces the result filters and re-runs the current search.
    void setFilters(QVariantMap filters);
    // Empties the filters (when any are set) and re-runs the current search.
    void clearFilters();
    // Ends the search: no query, no results, no filters, sort "relevance".
    void clearSearch();
    // Removes the first entry equal to `text` (exact comparison).
    void removeRecentSearch(const QString& text);
    void clearAllRecentSearch();

    // The titles of the first 3 popular movies, then of the first 3 popular series, at
    // most 5 in all.
    [[nodiscard]] QStringList popularSearches() const;

signals:
    void changed();

private:
    void loadRecentSearches();
    void runSearch(const QString& text);
    void addRecentSearch(const QString& text);
    void storeRecentSearches();
    void rerunSearch();
    [[nodiscard]] QList<SearchResult> filterAndSort(QList<SearchResult> found) const;

    CollectionsProvider& collections_;
    MoviesProvider& movies_;
    SeriesProvider& series_;
    kv::PreferencesStore& prefs_;

    QString query_;
    QList<SearchResult> results_;
    bool isLoading_ = false;
    QStringList recentSearches_;
    QVariantMap filters_;
    QString sortBy_;
};
