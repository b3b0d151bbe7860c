#pragma once

// The index of one image store: which URL each file holds, when it was fetched and last
// used. Kept as "<indexName>.json" in the store's folder:
//
//   {"version": 1, "entries": [{"url": "...", "file": "<40 hex>", "fetchedAt": <ms>,
//     "usedAt": <ms>, "useOrder": <n>, "size": <bytes>, "etag": "..."}]}
//
// Files are named by the SHA-1 of the URL (hex), never by parts of it, so no URL can reach
// outside the folder. The index is written whole through a temporary file and a rename.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <set>
#include <tuple>

namespace kv {

struct ImageIndexEntry {
    QString url;
    QString file;
    QDateTime fetchedAt;
    QDateTime usedAt;
    quint64 useOrder = 0;  // breaks ties between equal usedAt stamps
    qint64 size = 0;
    QString etag;
};

// The file name of `url` in a store: the SHA-1 of its UTF-8 text in lower-case hex.
[[nodiscard]] QString imageFileName(const QString& url);
// True for names imageFileName can give.
[[nodiscard]] bool isImageFileName(const QString& name);

class ImageIndex {
public:
    explicit ImageIndex(QString path) : path_(std::move(path)) {}

    [[nodiscard]] const QString& path() const { return path_; }

    // Reads the index; a missing or malformed file gives an empty index (logged when
    // malformed). Entries whose file name is not a hash of their URL are dropped.
    void load();
    // Throws std::runtime_error when the file cannot be written.
    void save() const;

    // An entry's use changes only through markUsed (the index keeps the entries by use).
    [[nodiscard]] ImageIndexEntry* find(const QString& url);
    [[nodiscard]] const ImageIndexEntry* find(const QString& url) const;
    void put(ImageIndexEntry entry);
    void remove(const QString& url);
    // `url`'s entry used at `at`, after every use before.
    void markUsed(const QString& url, const QDateTime& at);
    [[nodiscard]] qsizetype size() const { return entries_.size(); }
    [[nodiscard]] QList<ImageIndexEntry> entries() const { return entries_.values(); }
    // The entry used longest ago, skipping `keep`.
    [[nodiscard]] std::optional<ImageIndexEntry> leastRecentlyUsed(const QString& keep) const;
    [[nodiscard]] quint64 nextUseOrder() { return ++lastUseOrder_; }

private:
    // An entry's place in the order of use: usedAt (an invalid time first), then useOrder.
    using UseKey = std::tuple<bool, qint64, quint64, QString>;
    [[nodiscard]] static UseKey useKeyOf(const ImageIndexEntry& entry);

    QString path_;
    QHash<QString, ImageIndexEntry> entries_;
    // The entries by use, oldest first: a full store evicts at every download.
    std::set<UseKey> byUse_;
    quint64 lastUseOrder_ = 0;
};

}  // namespace kv
