#pragma once

// Shared pieces of the box tests: a small record with an enumeration and their adapters,
// raw frame building (checksummed with zlib directly, not with the store's code), file
// helpers and a file system that fails, or holds an open, on request.

#include <zlib.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>

#include "platform/box/box_file_system.h"
#include "platform/box/enum_adapter.h"
#include "platform/box/type_adapter.h"

// Readable QString values in assertion failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kv::test {

enum class Shade { light, dark, dim };

struct Sample {
    QString id;
    qint64 count = 0;
    double rating = 0;
    QStringList tags;
    std::optional<QDateTime> at;
    Shade shade = Shade::light;
};

class ShadeAdapter : public EnumAdapter<Shade> {
public:
    ShadeAdapter() : EnumAdapter(9, 3, Shade::light) {}
};

class SampleAdapter : public TypeAdapter<Sample> {
public:
    int typeId() const override { return 7; }
    void write(BoxWriter& writer, const Sample& s) const override {
        RecordWriter record(writer);
        record.field(0, s.id).field(1, s.count).field(2, s.rating).field(3, s.tags);
        record.field(4, s.at).field(5, s.shade);
    }
    Sample read(BoxReader& reader) const override {
        const RecordFields f = reader.readRecord();
        return Sample{f.get<QString>(0),        f.getOr<qint64>(1, 0),
                      f.get<double>(2),         f.getOr<QStringList>(3, {}),
                      f.optional<QDateTime>(4), f.getOr<Shade>(5, Shade::light)};
    }
};

inline QByteArray le32(quint32 value) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

inline QByteArray textKey(const QByteArray& utf8) {
    return QByteArray(1, '\1') + QByteArray(1, char(utf8.size())) + utf8;
}

// A frame around `body` (key and value) with a correct length and checksum.
inline QByteArray frame(const QByteArray& body) {
    QByteArray out = le32(quint32(body.size() + 8)) + body;
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(out.constData()), out.size());
    return out + le32(quint32(crc));
}

inline QByteArray textValue(const QByteArray& utf8) {
    return QByteArray(1, '\4') + le32(utf8.size()) + utf8;
}

// Unbuffered: a buffered QFile allocates 16 KiB per open, which the fuzz run would
// repeat thousands of times under the address sanitizer.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("write");
    }
}

// Holds an open of one box file while the test acts: the first open of it after hold()
// waits in the file system until release(). It waits 30 s at most, so that code that
// opens on the wrong thread makes the test fail instead of hanging it.
class OpenGate {
public:
    void hold(const QString& fileName) {
        std::lock_guard lock(mutex_);
        file_ = fileName;
        held_ = released_ = false;
        opens_ = 0;
    }
    // True once an open waits at the gate (30 s at most).
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The opens of the file since hold(), the held one among them.
    [[nodiscard]] int opens() {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    // Called by the file system for every open.
    void pass(const QString& path) {
        std::unique_lock lock(mutex_);
        if (file_.isEmpty() || !path.endsWith(QLatin1Char('/') + file_)) return;
        ++opens_;
        if (held_ || released_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    QString file_;
    bool held_ = false;
    bool released_ = false;
    int opens_ = 0;
};

// What FaultyFileSystem breaks; tests flip these between calls.
struct Faults {
    // Box file writes keep this many bytes of the next write, then fail (a full disk). -1: off.
    std::atomic<qint64> failWriteAfter{-1};
    std::atomic<bool> failTruncate{false};
    std::atomic<bool> failRename{false};
    std::atomic<int> writes{0};
    OpenGate gate;
};

class FaultyHandle : public ForwardingFileHandle {
public:
    FaultyHandle(std::unique_ptr<BoxFileHandle> target, Faults& faults)
        : ForwardingFileHandle(std::move(target)), faults_(faults) {}

    void writeAt(qint64 offset, std::span<const QByteArrayView> pieces) override {
        ++faults_.writes;
        const qint64 keep = faults_.failWriteAfter;
        if (keep >= 0) {
            QByteArray all;
            for (QByteArrayView piece : pieces) all.append(piece);
            const QByteArrayView kept =
                QByteArrayView(all).first(std::min<qint64>(keep, all.size()));
            if (!kept.isEmpty()) target().writeAt(offset, {&kept, 1});
            throw BoxError(QStringLiteral("Could not write: No space left on device"));
        }
        target().writeAt(offset, pieces);
    }
    void truncate(qint64 size) override {
        if (faults_.failTruncate) throw BoxError(QStringLiteral("Could not truncate: I/O error"));
        target().truncate(size);
    }

private:
    Faults& faults_;
};

class FaultyFileSystem : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(Faults& faults)
        : ForwardingFileSystem(BoxFileSystem::local()), faults_(faults) {}

    std::unique_ptr<BoxFileHandle> open(const QString& path, OpenMode mode) override {
        faults_.gate.pass(path);
        return std::make_unique<FaultyHandle>(target().open(path, mode), faults_);
    }
    void rename(const QString& from, const QString& to) override {
        if (faults_.failRename) throw BoxError(QStringLiteral("Could not rename: I/O error"));
        target().rename(from, to);
    }

private:
    Faults& faults_;
};

}  // namespace kv::test
