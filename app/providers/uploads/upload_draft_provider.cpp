/*
 * Stores each draft as a self-describing map in one box and rebuilds UploadDraft values from those
 * maps. Listing walks the whole box, drops what does not read as a map or belongs to another kind,
 * and sorts the rest by save time; latestDraft takes the head of that list, so it costs the same
 * full scan. The writers emit changed after the box operation, so a listener that reads the drafts
 * again sees the new state.
 */
#include "app/providers/uploads/upload_draft_provider.h"

#include <algorithm>

#include "platform/log/log.h"

namespace {

// Field names of the stored map, shared by saveDraft and drafts(). Renaming one makes that field
// unreadable in drafts that are already stored.
const QString kKind = QStringLiteral("kind");
const QString kKey = QStringLiteral("key");
const QString kSavedAt = QStringLiteral("savedAt");
const QString kValues = QStringLiteral("values");

// A map inside a stored map reads back in the store's own form (a BoxMap), at any depth;
// the forms take their values as plain maps and lists all the way down.
QVariant plainValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<kv::BoxMap>()) {
        QVariantMap out;
        for (const auto& [key, item] :
             static_cast<const kv::BoxMap*>(value.constData())->entries()) {
            // A QVariantMap takes only text keys, so a map with any other key is returned whole in
            // its stored form instead of losing entries.
            if (key.metaType() != QMetaType::fromType<QString>()) return value;
            out.insert(key.toString(), plainValue(item));
        }
        return out;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), plainValue(it.value()));
        return out;
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList out;
        for (const QVariant& item : value.toList()) out.append(plainValue(item));
        return out;
    }
    return value;
}

}  // namespace

UploadDraftProvider::UploadDraftProvider(kv::BoxStore& store, QObject* parent)
    : QObject(parent), store_(store) {}

QString UploadDraftProvider::boxKey(const QString& kind, const QString& key) {
    // Only an address: "movie" and "a1" give "movie/a1". It is never split again, because drafts()
    // takes kind and key from the stored map.
    return kind + u'/' + key;
}

kv::Box<QVariant> UploadDraftProvider::box() const {
    return store_.openBox<QVariant>(QString::fromLatin1(kBoxName));
}

// The box writes before it returns, so these finish within the call; they are tasks like
// every other holder's writes.
QCoro::Task<> UploadDraftProvider::saveDraft(QString kind, QString key, QVariantMap values) {
    // The milliseconds in savedAt keep two saves within one second in order; drafts() must parse
    // with the same format.
    const QVariantMap entry{{kKind, kind},
                            {kKey, key},
                            {kSavedAt, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                            {kValues, values}};
    box().put(boxKey(kind, key), QVariant(entry));
    emit changed();
    co_return;
}

QCoro::Task<> UploadDraftProvider::removeDraft(QString kind, QString key) {
    kv::Box<QVariant> drafts = box();
    // Returning here keeps listeners from being told of a change that did not happen.
    if (!drafts.contains(boxKey(kind, key))) co_return;
    drafts.deleteKey(boxKey(kind, key));
    emit changed();
}

QList<UploadDraft> UploadDraftProvider::drafts(const QString& kind) const {
    QList<UploadDraft> out;
    const kv::Box<QVariant> drafts = box();
    for (const kv::BoxKey& key : drafts.keys()) {
        std::optional<QVariantMap> entry;
        // Caught per key, so one unreadable entry is logged and skipped while the others are still
        // listed.
        try {
            entry = drafts.getAs<QVariantMap>(key);
        } catch (const std::exception& error) {
            kv::log(QStringLiteral("Skipping draft %1: %2")
                        .arg(key.toString(), QString::fromUtf8(error.what())));
            continue;
        }
        if (!entry || entry->value(kKind).toString() != kind) continue;
        UploadDraft draft;
        draft.kind = kind;
        draft.key = entry->value(kKey).toString();
        draft.values =
            kv::boxValueAs<QVariantMap>(plainValue(entry->value(kValues))).value_or(QVariantMap());
        draft.savedAt = QDateTime::fromString(entry->value(kSavedAt).toString(), Qt::ISODateWithMs);
        out.append(draft);
    }
    // Stable, so drafts with the same save time keep the order in which the box gave their keys.
    std::stable_sort(out.begin(), out.end(), [](const UploadDraft& a, const UploadDraft& b) {
        return a.savedAt > b.savedAt;
    });
    return out;
}

std::optional<UploadDraft> UploadDraftProvider::latestDraft(const QString& kind) const {
    const QList<UploadDraft> kept = drafts(kind);
    if (kept.isEmpty()) return std::nullopt;
    return kept.first();
}
