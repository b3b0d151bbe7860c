/*
 * Keeps a catalogue holder's filter, search and sort settings and turns setting changes, cache
 * loads and sync events into runs of runPasses(), which the generic subclass supplies. A setting
 * change starts a detached run that leaves boxChanged_ alone, so records already read can be
 * reused, while loadFromCache() goes through applyFiltersAndSort(), which raises that flag first.
 * Sync events arrive through one stored connection that dispose() cuts.
 */
#include "app/providers/posters/content_provider_base.h"

#include <QPointer>
#include <exception>

#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/box/box_store.h"
#include "platform/log/log.h"

ContentProviderBase::ContentProviderBase(QString boxName, QObject* parent)
    : QObject(parent), boxName_(std::move(boxName)) {}

void ContentProviderBase::setFilters(FilterMap filters) {
    filters_ = std::move(filters);
    startPass();
}

void ContentProviderBase::setSearchText(const QString& text) {
    searchText_ = text.toLower();
    startPass();
}

// A null sortType is stored and so returns the sort to latest, but a null sortOrder keeps the
// order in force: after asc, setSort(std::nullopt) sorts by latest, still ascending.
void ContentProviderBase::setSort(std::optional<CatalogueSortType> sortType,
                                  std::optional<SortOrder> sortOrder) {
    sortType_ = sortType;
    if (sortOrder) sortOrder_ = *sortOrder;
    startPass();
}

void ContentProviderBase::clearAllFilters() {
    filters_.clear();
    searchText_.clear();
    startPass();
}

void ContentProviderBase::removeFilter(CatalogueFilterType key, const QVariant& value) {
    if (filters_.contains(key)) {
        const QVariant current = filters_.value(key);
        const bool isList = current.metaType() == QMetaType::fromType<QVariantList>() ||
                            current.metaType() == QMetaType::fromType<QStringList>();
        if (isList) {
            // toList() also converts a QStringList, so what remains is stored as a QVariantList:
            // removing "a" from ["a", "b"] leaves ["b"], and removing "b" next drops the key.
            QVariantList list = current.toList();
            list.removeAll(value);
            if (list.isEmpty()) {
                filters_.remove(key);
            } else {
                filters_.insert(key, list);
            }
        } else {
            filters_.remove(key);
        }
    }
    startPass();
}

QCoro::Task<> ContentProviderBase::loadFromCache() {
    return load(true);
}

QCoro::Task<> ContentProviderBase::load(bool reread) {
    kv::log(QString::fromUtf8("📦 Loading %1 from cache...").arg(boxName_));
    // Copied into the coroutine frame so that the handler below does not read a member after the
    // wait.
    const QString box = boxName_;
    try {
        if (reread) {
            co_await applyFiltersAndSort();
        } else {
            co_await runPasses();
        }
    } catch (const std::exception& error) {
        kv::log(QString::fromUtf8("❌ Error loading %1 from cache: %2")
                    .arg(box, QString::fromUtf8(error.what())));
    }
}

void ContentProviderBase::followLibrarySync(SyncManager& sync) {
    subscribeToSync(&sync, &SyncManager::onSyncComplete);
}

void ContentProviderBase::followProcessSync(const kv::BoxStore& store) {
    if (&store == &kv::BoxStore::instance()) followLibrarySync(SyncManager::instance());
}

void ContentProviderBase::dispose() {
    // Cutting the connection does not recall a queued event already posted, so onSyncComplete()
    // and notify() test this flag too.
    disposed_ = true;
    QObject::disconnect(syncConnection_);
}

void ContentProviderBase::onSyncComplete(const QString& section) {
    if (disposed_) return;
    // An empty section name would otherwise match every box.
    const bool concernsBox =
        section == QLatin1StringView("all") || (!section.isEmpty() && boxName_.startsWith(section));
    if (!concernsBox) return;
    kv::log(QStringLiteral("🔔 %1: Sync complete for [%2], refreshing...").arg(boxName_, section));
    // A sync announces a section, then "all": the box is read again only when it changed
    // since the last read, so one sync costs one read of it.
    kv::detach(QStringLiteral("%1 reload").arg(boxName_), load(false));
}

void ContentProviderBase::notify() {
    if (!disposed_) emit changed();
}

void ContentProviderBase::startPass() {
    kv::detach(QStringLiteral("%1 filter pass").arg(boxName_), runPasses());
}
