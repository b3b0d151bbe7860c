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

    // One filter-and-sort pass. A call made while a pass runs is not lost: one more pass
    // runs after the current one with the settings as they are then, and the call returns
    // when that has finished.
    virtual QCoro::Task<> applyFiltersAndSort() = 0;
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
    void notify();
    void startPass();

    QString boxName_;
    bool loading_ = false;
    bool rerunRequested_ = false;
    QString searchText_;
    FilterMap filters_;
    std::optional<CatalogueSortType> sortType_;
    SortOrder sortOrder_ = SortOrder::desc;
    bool disposed_ = false;
    QMetaObject::Connection syncConnection_;
};
