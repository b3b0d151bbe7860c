#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/box/box_store.h"

// One kept draft of an upload form: which form (`kind`: "movie", "series", "collection"),
// the form's own key for it, and the values the form saved.
struct UploadDraft {
    QString kind;
    QString key;
    QVariantMap values;
    QDateTime savedAt;
};

// The upload forms' drafts, kept in "uploadDraftsBox" under "<kind>/<key>" so that a saved
// draft survives a restart. A form saves under a key of its choosing (one per form session)
// and removes it once what it described is published.
class UploadDraftProvider : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kBoxName = "uploadDraftsBox";
    static constexpr const char* kMovieKind = "movie";

    explicit UploadDraftProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                 QObject* parent = nullptr);

    // Keeps `values` as draft `key` of `kind`, replacing an earlier one, and notifies.
    // Fails as the box write fails.
    QCoro::Task<> saveDraft(QString kind, QString key, QVariantMap values);
    // Forgets the draft; one that is not kept is no failure. Notifies when one was removed.
    QCoro::Task<> removeDraft(QString kind, QString key);

    // The kept drafts of `kind`, the most recently saved first. A stored value that is no
    // draft is skipped.
    [[nodiscard]] QList<UploadDraft> drafts(const QString& kind) const;
    [[nodiscard]] std::optional<UploadDraft> latestDraft(const QString& kind) const;

signals:
    void changed();

private:
    [[nodiscard]] static QString boxKey(const QString& kind, const QString& key);
    // Opened on each use: the store keeps one open box per name.
    [[nodiscard]] kv::Box<QVariant> box() const;

    kv::BoxStore& store_;
};
