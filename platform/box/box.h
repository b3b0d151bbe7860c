#pragma once

#include <QList>
#include <memory>
#include <optional>
#include <utility>

#include "platform/box/box_file.h"
#include "platform/box/box_reader.h"
#include "platform/box/box_values.h"

namespace kv {

// A handle on an open box whose values are T. Box<QVariant> is the untyped box: its
// values may be any box value. Handles are cheap to copy; all handles of one name share
// the one open box. Use them on one thread. Every operation on a closed box throws
// "Box has already been closed."; keys come from memory and values are decoded from the
// file at each read; writes append to the file before they return.
template <typename T>
class Box {
public:
    Box() = default;
    explicit Box(std::shared_ptr<BoxFile> file) : file_(std::move(file)) {}

    [[nodiscard]] QString name() const { return file().name(); }
    [[nodiscard]] bool isOpen() const { return file_ && file_->isOpen(); }
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(file().index().size()); }
    [[nodiscard]] bool contains(const BoxKey& key) const { return file().find(key) != nullptr; }

    // The value under `key`; nullopt when absent. For a typed box a stored null also reads
    // as nullopt; Box<QVariant> gives a null QVariant for it. A value of another type
    // throws BoxError.
    [[nodiscard]] std::optional<T> get(const BoxKey& key) const { return getAs<T>(key); }
    // The value under `key` read as U (see boxValueAs: a stored list of any values reads as
    // a QStringList when it holds only texts); nullopt when absent or null.
    template <typename U>
    [[nodiscard]] std::optional<U> getAs(const BoxKey& key) const {
        const BoxFile& box = file();
        const BoxFile::Entry* entry = box.find(key);
        if (!entry) return std::nullopt;
        const QByteArray frame = box.readFrame(*entry);
        return decode<U>(entry->key, BoxFile::bodyOf(frame), *box.adapters());
    }

    // In key order: integer keys ascending, then text keys by UTF-16 code units.
    [[nodiscard]] QList<BoxKey> keys() const {
        QList<BoxKey> out;
        out.reserve(size());
        for (const BoxFile::Entry& entry : file().index()) out.append(entry.key);
        return out;
    }
    // In key order. A typed box throws on a null or a value of another type. Each call
    // decodes every value anew; a text equal to one of `known` is handed out as that one.
    [[nodiscard]] QList<T> values(const box::KnownTexts* known = nullptr) const {
        const BoxFile& box = file();
        const auto adapters = box.adapters();
        const BoxFile::Index& index = box.index();
        QList<T> out(qsizetype(index.size()));
        T* placed = out.data();
        box.decodeAll([&](size_t i, QByteArrayView body) {
            std::optional<T> value = decode<T>(index[i].key, body, *adapters, known);
            if constexpr (!std::same_as<T, QVariant>) {
                if (!value) throw wrongType(index[i].key, QVariant());
            }
            placed[i] = std::move(*value);
        });
        return out;
    }

    void put(const BoxKey& key, const T& value) {
        box::FrameBatch batch(file().adapters());
        batch.addPut(key, value);
        file().write(batch);
    }
    // All pairs in one write, in the order given (a later pair wins over an earlier one).
    void putAll(const QList<std::pair<BoxKey, T>>& entries) {
        box::FrameBatch batch(file().adapters());
        batch.reserve(entries.size());
        for (const auto& [key, value] : entries) batch.addPut(key, value);
        file().write(batch);
    }
    // The adapters this box's frames are encoded with. A batch made with them may be filled
    // on any thread, then written here, on the box's own thread.
    [[nodiscard]] std::shared_ptr<const AdapterTable> adapters() const { return file().adapters(); }
    void write(box::FrameBatch& batch) { file().write(batch); }
    void reserve(qsizetype keys) { file().reserve(size_t(keys)); }
    // See BoxFile::place() and finish().
    [[nodiscard]] std::shared_ptr<box::PlacedWrite> place(std::vector<box::FrameBatch> batches) {
        return file().place(std::move(batches));
    }
    void finish(const std::shared_ptr<box::PlacedWrite>& placed) { file().finish(placed); }
    void deleteKey(const BoxKey& key) { file().deleteKeys({key}); }
    void deleteAll(const QList<BoxKey>& keys) { file().deleteKeys(keys); }
    void clear() { file().clear(); }
    void compact() { file().compact(); }
    void close() {
        if (file_) file_->close();
    }
    [[nodiscard]] BoxStats stats() const { return file().stats(); }

private:
    BoxFile& file() const {
        if (!file_) throw BoxError(QStringLiteral("Box has already been closed."));
        file_->checkOpen();
        return *file_;
    }

    // The value in a frame body (its key, then the value) as U, like as() on the decoded
    // value; a value of U's own adapter is read without a QVariant around it.
    template <typename U>
    std::optional<U> decode(const BoxKey& key, QByteArrayView body, const AdapterTable& adapters,
                            const box::KnownTexts* known = nullptr) const {
        BoxReader reader(body, adapters);
        reader.skipKey(key);
        reader.setKnownTexts(known);
        if constexpr (!std::same_as<U, QVariant>) {
            if (std::optional<U> direct = reader.template readAdapterValue<U>()) return direct;
        }
        return as<U>(key, reader.readValue());
    }

    template <typename U>
    std::optional<U> as(const BoxKey& key, const QVariant& value) const {
        if constexpr (std::same_as<U, QVariant>) {
            return value;
        } else {
            if (!value.isValid()) return std::nullopt;
            auto converted = boxValueAs<U>(value);
            if (!converted) throw wrongType(key, value, QMetaType::fromType<U>());
            return converted;
        }
    }

    BoxError wrongType(const BoxKey& key, const QVariant& value,
                       QMetaType expected = QMetaType::fromType<T>()) const {
        return BoxError(
            QStringLiteral("The value under key \"%1\" in box \"%2\" is a %3, not a %4.")
                .arg(key.toString(), file_->name(), boxTypeName(value),
                     QString::fromLatin1(expected.name())));
    }

    std::shared_ptr<BoxFile> file_;
};

}  // namespace kv
