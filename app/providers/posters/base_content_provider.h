#pragma once

// The generic catalogue holder: reads its box, runs the filter-and-sort pass on a worker
// and answers the read operations over the current (filtered and sorted) list.

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/models/ui/upload_card_model.h"
#include "app/providers/posters/content_provider_base.h"
#include "app/services/box_service.h"
#include "app/utils/filter_utils.h"
#include "app/utils/heap_trim.h"
#include "app/utils/record_list.h"
#include "app/utils/string_casing.h"
#include "platform/async/next_emission.h"
#include "platform/log/log.h"

template <typename T>
class BaseContentProvider : public ContentProviderBase {
public:
    // Starts one pass's worker; tests replace it to hold a pass open.
    using WorkerRunner = std::function<QFuture<RecordList<T>>(FilterParams<T>)>;

    BaseContentProvider(QString boxName, kv::BoxStore& store, QObject* parent)
        : ContentProviderBase(std::move(boxName), parent), boxes_(store) {}

    [[nodiscard]] const RecordList<T>& items() const { return items_; }
    // Every record of the box as the last read gave them (in the default order), whatever
    // the search and filters.
    [[nodiscard]] const QList<T>& readRecords() const { return snapshot_; }

    void setWorkerRunner(WorkerRunner runner) { runner_ = std::move(runner); }

protected:
    QCoro::Task<> runPasses() override {
        QPointer<ContentProviderBase> self(this);
        if (loading_) {
            rerunRequested_ = true;
            co_await kv::nextEmission(this, &ContentProviderBase::passesSettled);
            co_return;
        }
        loading_ = true;
        notify();
        do {
            rerunRequested_ = false;
            const bool finished = co_await runOnePass();
            if (!self) co_return;
            if (!finished) break;
            if (rerunRequested_) notify();  // show the intermediate list while the rerun runs
        } while (rerunRequested_ && !disposed_);
        loading_ = false;
        rerunRequested_ = false;
        // What the passes freed (records read before, results replaced) goes back to the
        // system once every holder has settled.
        trimFreedHeapWhenQuiet();
        notify();
        emit passesSettled();
    }

public:
    // The first item of the current list with this id.
    [[nodiscard]] std::optional<T> findById(const QString& id) const {
        for (const T& item : items_) {
            if (item.id == id) return item;
        }
        return std::nullopt;
    }

    // Titles only; an empty query finds nothing.
    [[nodiscard]] QList<T> search(const QString& query) const {
        if (query.isEmpty()) return {};
        const QString needle = query.toLower();
        return filtered([&](const T& item) { return item.title.toLower().contains(needle); });
    }

    [[nodiscard]] QList<T> findPopular() const {
        return filtered([](const T& item) { return item.isPopular; });
    }

    // Up to 5 other items sharing a genre with `title` (exact comparison).
    [[nodiscard]] QList<T> getSimilar(const T& title) const {
        QList<T> out;
        for (const T& item : items_) {
            if (out.size() >= 5) break;
            if (item.id == title.id) continue;
            const bool shares =
                std::any_of(item.genres.cbegin(), item.genres.cend(),
                            [&](const QString& genre) { return title.genres.contains(genre); });
            if (shares) out.append(item);
        }
        return out;
    }

    [[nodiscard]] QStringList genres() const {
        QStringList out;
        for (const T& item : items_) appendDistinct(out, item.genres);
        return out;
    }

    [[nodiscard]] QStringList qualities() const {
        QStringList out;
        for (const T& item : items_) appendDistinct(out, {displayLabel(item.quality)});
        return out;
    }

    [[nodiscard]] QHash<QString, T> allMap() const {
        QHash<QString, T> out;
        out.reserve(items_.size());
        for (const T& item : items_) out.insert(item.id, item);
        return out;
    }

    [[nodiscard]] QList<UploadCardModel> uploadCards() const {
        QList<UploadCardModel> out;
        for (qsizetype i = 0; i < std::min<qsizetype>(5, items_.size()); ++i) {
            const T& item = items_[i];
            out.append(UploadCardModel{item.id, imageOf(item), toTitleCase(item.title), category(),
                                       item.status, item.views, item.likes, item.purchases,
                                       item.createdAt, item.genres});
        }
        return out;
    }

protected:
    // Texts of other records that this holder's records repeat, for its reads to hand out
    // instead of new equal ones (collected off the UI thread). Asked on the UI thread as
    // each read starts; none by default.
    virtual std::shared_ptr<const kv::box::KnownTexts> knownTexts() const { return {}; }

    virtual QString imageOf(const T& item) const = 0;
    // The kind this holder serves: a card says where it was listed, whatever its record's
    // own category field holds.
    virtual PosterCategory category() const = 0;

    static void appendDistinct(QStringList& out, const QStringList& texts) {
        for (const QString& text : texts) {
            if (!out.contains(text)) out.append(text);
        }
    }

    template <typename Keep>
    QList<T> filtered(Keep keep) const {
        QList<T> out;
        for (const T& item : items_) {
            if (keep(item)) out.append(item);
        }
        return out;
    }

    BoxService boxes_;
    RecordList<T> items_;

private:
    // Freeing tens of thousands of records takes milliseconds, so a list this holder was
    // the last owner of is dropped on a pool thread; the records are immutable and their
    // reference counts atomic.
    static void releaseOffThread(RecordList<T> list) {
        if (list.records().isEmpty() || !list.records().isDetached()) return;
        (void)QtConcurrent::run([list = std::move(list)]() mutable { list = RecordList<T>(); });
    }

    // After a read of the whole box: the records read before are dropped the same way, and
    // what they and the read itself (its file buffer, its decoding) held goes back to the
    // system, the first read after a sync included, when nothing was held before it.
    static void releaseSnapshotOffThread(QList<T> list) {
        if (!list.isDetached()) list = QList<T>();  // another list still holds them
        (void)QtConcurrent::run([list = std::move(list)]() mutable {
            list = QList<T>();
            trimFreedHeap();
        });
    }

    // The records as a pass reads them: in the default order, so that the pass a grid runs
    // when it opens (no search, no filter) hands this very list on, and with their index.
    struct Snapshot {
        QList<T> items;
        std::shared_ptr<const std::vector<qsizetype>> origin;
        std::shared_ptr<const FilterTextIndex> index;
    };

    static Snapshot prepare(QList<T> all) {
        DefaultOrdered<T> ordered = defaultOrdered(all);
        all = QList<T>();  // its records live on in the ordered list
        std::shared_ptr<const FilterTextIndex> index = buildFilterTextIndex(ordered.items);
        return Snapshot{std::move(ordered.items), std::move(ordered.origin), std::move(index)};
    }

    // What the first pass reads on a pool thread: the records ready for passes, when the job
    // opened the box itself; nothing when the box was open already.
    struct FirstRead {
        std::optional<Snapshot> snapshot;
        kv::BoxStats stats;
        std::exception_ptr error;  // the open's or the read's, thrown again on the UI thread
    };

    static FirstRead readFirst(const std::function<std::optional<kv::FreshBox<T>>()>& open) {
        FirstRead out;
        try {
            std::optional<kv::FreshBox<T>> fresh = open();
            if (fresh) {
                out.stats = fresh->stats;
                out.snapshot = prepare(std::move(fresh->values));
            }
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    }

    void keepSnapshot(Snapshot prepared, const kv::BoxStats& stats) {
        releaseSnapshotOffThread(std::exchange(snapshot_, std::move(prepared.items)));
        snapshotOrigin_ = std::move(prepared.origin);
        snapshotIndex_ = std::move(prepared.index);
        snapshotStats_ = stats;
    }

    static bool sameStats(const kv::BoxStats& a, const kv::BoxStats& b) {
        return a.generation == b.generation && a.liveKeys == b.liveKeys &&
               a.superseded == b.superseded && a.fileSize == b.fileSize;
    }

    // One read-filter-sort; false when the holder went away meanwhile.
    QCoro::Task<bool> runOnePass() {
        QPointer<ContentProviderBase> self(this);
        const QString box = boxName_;
        try {
            if (snapshotStats_.generation == 0) {
                // Nothing read yet (at start-up): a pool thread opens the box, unless someone
                // has already, and reads and prepares its records while the UI goes on.
                boxChanged_ = false;  // a change announced from here on is read below
                QFuture<FirstRead> reading =
                    QtConcurrent::run(BoxService::openingPool(), &BaseContentProvider::readFirst,
                                      boxes_.freshOpen<T>(box, knownTexts()));
                FirstRead first = co_await reading;
                reading = QFuture<FirstRead>();  // its result shares the records
                if (!self) co_return false;
                if (first.error) std::rethrow_exception(first.error);
                if (first.snapshot) keepSnapshot(std::move(*first.snapshot), first.stats);
            }
            // Every open, write and clear of a box takes a new generation, so unchanged
            // statistics mean the records read last are still current.
            const kv::Box<T> opened = co_await boxes_.openTypedBox<T>(box);
            if (!self) co_return false;
            const kv::BoxStats stats = opened.stats();
            if (boxChanged_ || !sameStats(stats, snapshotStats_)) {
                std::shared_ptr<const kv::box::KnownTexts> known = knownTexts();
                if (known) {
                    // Collected on a pool thread: the read below runs on this one.
                    QFuture<void> collecting = QtConcurrent::run([known] { known->collect(); });
                    co_await collecting;
                    if (!self) co_return false;
                }
                QList<T> all = co_await boxes_.getAll<T>(box, std::move(known));
                if (!self) co_return false;
                boxChanged_ = false;  // a change announced from here on is read next pass
                QFuture<Snapshot> preparing =
                    QtConcurrent::run(&BaseContentProvider::prepare, std::move(all));
                Snapshot prepared = co_await preparing;
                preparing = QFuture<Snapshot>();  // its result shares the records
                if (!self) co_return false;
                keepSnapshot(std::move(prepared), stats);
            }
            kv::log(QString::fromUtf8("🔍 [%1] Read %2 records").arg(box).arg(snapshot_.size()));
            if (snapshot_.isEmpty()) {
                releaseOffThread(std::exchange(items_, RecordList<T>()));
                co_return true;
            }
            FilterParams<T> params;
            params.items = snapshot_;
            params.searchText = searchText_;
            params.filters = filters_;
            params.sortType = sortType_.value_or(CatalogueSortType::latest);
            params.sortOrder = sortOrder_;
            params.index = snapshotIndex_;
            params.origin = snapshotOrigin_;
            RecordList<T> result = co_await runner_(std::move(params));
            if (!self) co_return false;
            releaseOffThread(std::exchange(items_, std::move(result)));
            kv::log(QString::fromUtf8("✅ [%1] Filtered to %2 items").arg(box).arg(items_.size()));
        } catch (const std::exception& error) {
            if (!self) co_return false;
            kv::log(QString::fromUtf8("❌ Error in applyFiltersAndSort for %1: %2")
                        .arg(box, QString::fromUtf8(error.what())));
        }
        co_return true;
    }

    QList<T> snapshot_;  // the box's records as the last read gave them, in the default order
    std::shared_ptr<const std::vector<qsizetype>> snapshotOrigin_;  // their places in that read
    std::shared_ptr<const FilterTextIndex> snapshotIndex_;
    kv::BoxStats snapshotStats_;
    WorkerRunner runner_ = [](FilterParams<T> params) {
        return QtConcurrent::run(
            [params = std::move(params)]() { return performUniversalFilter(params); });
    };
};
