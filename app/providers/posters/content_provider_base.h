#pragma once

// The non-generic half of the catalogue holders: the search, filter and sort settings, the
// loading flag, the change signal and the reaction to library sync events. The generic
// holder (base_content_provider.h) adds the records; moc cannot process a class template,
// so the signals live here.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

#include "app/utils/filter_utils.h"

class SyncManager;
namespace kv {
class BoxStore;
}

class ContentProviderBase : public QObject {
    Q_OBJECT

public:
    explicit ContentProviderBase(QString boxName, QObject* parent = nullptr);

    [[nodiscard]] const QString& boxName() const { return boxName_; }
    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] const QString& searchText() const { return searchText_; }
    [[nodiscard]] const FilterMap& filters() const { return filters_; }
    // Null means `latest`.
    [[nodiscard]] std::optional<CatalogueSortType> sortType() const { return sortType_; }
    [[nodiscard]] SortOrder sortOrder() const { return sortOrder_; }
    [[nodiscard]] bool isDisposed() const { return disposed_; }

    // Each of these stores its setting and starts a pass without waiting.
    void setFilters(FilterMap filters);
    void setSearchText(const QString& text);  // stored lower-cased
    void setSort(std::optional<CatalogueSortType> sortType,
                 std::optional<SortOrder> sortOrder = std::nullopt);
    // Empties the filters and the search text; the sort stays.
    void clearAllFilters();
    // Drops `value` from a list entry (and the key once the list is empty), or the whole
    // entry when it is a single value.
    void removeFilter(CatalogueFilterType key, const QVariant& value);

    // One filter-and-sort pass over the box as it is now. A call made while a pass runs is
    // not lost: one more pass runs after the current one with the settings as they are
    // then, and the call returns when that has finished.
    QCoro::Task<> applyFiltersAndSort() {
        boxChanged_ = true;
        return runPasses();
    }
    // Runs a pass; never fails.
    QCoro::Task<> loadFromCache();

    // Connects a sync event stream, such as the library sync's completion signal, to
    // onSyncComplete; dispose() cuts it.
    template <typename Source, typename Signal>
    void subscribeToSync(const Source* source, Signal signal) {
        QObject::disconnect(syncConnection_);
        syncConnection_ = connect(source, signal, this, &ContentProviderBase::onSyncComplete,
                                  Qt::QueuedConnection);
    }

    // Reloads on the section events of `sync` from now on; the series holder also fetches
    // its seasons through it. `sync` should outlive the holder.
    virtual void followLibrarySync(SyncManager& sync);

    // Stops reacting to sync events and stops notifying listeners.
    void dispose();

public Q_SLOTS:
    // A library section was synced: reloads on "all" or when the box name starts with it.
    void onSyncComplete(const QString& section);

Q_SIGNALS:
    void changed();
    // Internal: the running pass and its trailing reruns have finished.
    void passesSettled();

protected:
    // A holder over the process's box store follows the process's library sync, so the
    // app's scope only has to construct it; over any other store (tests) its owner wires it.
    // Call from the most derived constructor, so that its followLibrarySync is the one run.
    void followProcessSync(const kv::BoxStore& store);

    void notify();
    // A pass for changed settings: the records read last are reused unless the box has
    // changed since (keystrokes must not decode the whole box on the UI thread).
    void startPass();
    // Runs passes until no rerun is pending.
    virtual QCoro::Task<> runPasses() = 0;
    // loadFromCache; without `reread` the box is read again only if it changed since the
    // last read.
    QCoro::Task<> load(bool reread);

    QString boxName_;
    bool loading_ = false;
    bool rerunRequested_ = false;
    bool boxChanged_ = true;  // the next pass reads the box again
    QString searchText_;
    FilterMap filters_;
    std::optional<CatalogueSortType> sortType_;
    SortOrder sortOrder_ = SortOrder::desc;
    bool disposed_ = false;
    QMetaObject::Connection syncConnection_;
};
