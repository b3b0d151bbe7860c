/*
 * Keeps one record per URL in a hash and, beside it, an ordered set of use keys that makes the
 * least recently used record cheap to find. The two must change together, so put, remove and
 * markUsed each update both. load rebuilds them from the JSON file by way of put, while save
 * writes the hash alone, because each key can be derived from its record.
 */
#include "platform/images/image_index.h"

#include <simdjson.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <stdexcept>

#include "platform/log/log.h"

namespace kv {

namespace {

constexpr int kIndexVersion = 1;

// The lookup's error carries through get_string() to get(), so a missing key and a value that is
// not a string both give an empty string.
QString textOf(simdjson::dom::element object, const char* key) {
    std::string_view text;
    if (object[key].get_string().get(text)) return {};
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing or non-integer value reads as 0; for a time that means the epoch, which makes the
// entry look old, not invalid.
qint64 numberOf(simdjson::dom::element object, const char* key) {
    int64_t value = 0;
    if (object[key].get_int64().get(value)) return 0;
    return value;
}

QDateTime timeOf(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

QString imageFileName(const QString& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Only lower-case digits pass, so the same digest written in upper case is refused.
bool isImageFileName(const QString& name) {
    if (name.size() != 40) return false;
    for (QChar c : name) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

void ImageIndex::load() {
    entries_.clear();
    byUse_.clear();
    lastUseOrder_ = 0;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray content = file.readAll();
    // The parser owns the memory that root and list point into, so it has to outlive the loop
    // below.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::array list;
    int64_t version = 0;
    if (parser.parse(content.constData(), static_cast<size_t>(content.size())).get(root) ||
        root["version"].get_int64().get(version) || version != kIndexVersion ||
        root["entries"].get_array().get(list)) {
        kv::log(QStringLiteral("⚠️ Image index %1 is unreadable; starting empty").arg(path_));
        return;
    }
    for (auto item : list) {
        if (!item.is_object()) continue;
        ImageIndexEntry entry;
        entry.url = textOf(item, "url");
        entry.file = textOf(item, "file");
        // Recomputing the name also refuses a hand-edited entry whose file is, say, "../x", before
        // any path is built from it.
        if (entry.url.isEmpty() || entry.file != imageFileName(entry.url)) continue;
        entry.fetchedAt = timeOf(numberOf(item, "fetchedAt"));
        entry.usedAt = timeOf(numberOf(item, "usedAt"));
        // A negative number cast to unsigned would become huge: -1 would give the largest quint64,
        // and the next ++lastUseOrder_ would wrap to 0.
        entry.useOrder = static_cast<quint64>(std::max<qint64>(0, numberOf(item, "useOrder")));
        entry.size = numberOf(item, "size");
        entry.etag = textOf(item, "etag");
        // put also raises lastUseOrder_, so uses in this run sort after the loaded ones; of two
        // entries with one URL, the later wins.
        put(std::move(entry));
    }
}

void ImageIndex::save() const {
    QJsonArray list;
    for (const auto& entry : entries_) {
        QJsonObject item{{QStringLiteral("url"), entry.url},
                         {QStringLiteral("file"), entry.file},
                         {QStringLiteral("fetchedAt"), entry.fetchedAt.toMSecsSinceEpoch()},
                         {QStringLiteral("usedAt"), entry.usedAt.toMSecsSinceEpoch()},
                         {QStringLiteral("useOrder"), static_cast<qint64>(entry.useOrder)},
                         {QStringLiteral("size"), entry.size}};
        if (!entry.etag.isEmpty()) item.insert(QStringLiteral("etag"), entry.etag);
        list.append(item);
    }
    const QJsonObject root{{QStringLiteral("version"), kIndexVersion},
                           {QStringLiteral("entries"), list}};
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path_, file.errorString()).toStdString());
    }
}

ImageIndexEntry* ImageIndex::find(const QString& url) {
    auto it = entries_.find(url);
    return it == entries_.end() ? nullptr : &*it;
}

const ImageIndexEntry* ImageIndex::find(const QString& url) const {
    auto it = entries_.constFind(url);
    return it == entries_.constEnd() ? nullptr : &*it;
}

// false sorts before true, which puts invalid times first. Of two entries used at 5000 ms with
// orders 7 and 8, the one with 7 counts as older; the URL keeps keys distinct when all else is
// equal.
ImageIndex::UseKey ImageIndex::useKeyOf(const ImageIndexEntry& entry) {
    return {entry.usedAt.isValid(), entry.usedAt.isValid() ? entry.usedAt.toMSecsSinceEpoch() : 0,
            entry.useOrder, entry.url};
}

void ImageIndex::put(ImageIndexEntry entry) {
    lastUseOrder_ = std::max(lastUseOrder_, entry.useOrder);
    // Drops the old record's use key, which the new record's stamps could not rebuild.
    remove(entry.url);
    byUse_.insert(useKeyOf(entry));
    entries_.insert(entry.url, std::move(entry));
}

void ImageIndex::remove(const QString& url) {
    const auto it = entries_.find(url);
    if (it == entries_.end()) return;
    byUse_.erase(useKeyOf(*it));
    entries_.erase(it);
}

void ImageIndex::markUsed(const QString& url, const QDateTime& at) {
    const auto it = entries_.find(url);
    if (it == entries_.end()) return;
    // The key must be erased while the entry still has its old stamps; changed first, the old key
    // would stay in the set for good.
    byUse_.erase(useKeyOf(*it));
    it->usedAt = at;
    it->useOrder = nextUseOrder();
    byUse_.insert(useKeyOf(*it));
}

std::optional<ImageIndexEntry> ImageIndex::leastRecentlyUsed(const QString& keep) const {
    for (const UseKey& key : byUse_) {
        const QString& url = std::get<QString>(key);
        if (url != keep) return entries_.value(url);
    }
    return std::nullopt;
}

}  // namespace kv
