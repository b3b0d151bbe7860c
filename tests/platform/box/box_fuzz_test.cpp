// Opens thousands of damaged box files made from one the engine wrote itself. Whatever the
// bytes, an open either succeeds, keeping a prefix of the file, or throws BoxError and
// leaves the file as it was; it never crashes (the suite runs under ASan and UBSan) and
// never throws anything else. It fails exactly when decoding the file's sound frames one
// by one fails, with the same error, and every value of a box it opened reads back.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <iterator>
#include <random>
#include <typeinfo>

#include "platform/box/box_reader.h"
#include "platform/box/box_store.h"
#include "platform/box/frame_reader.h"
#include "tests/platform/box/box_test_support.h"

using kv::BoxError;
using kv::BoxKey;
using kv::BoxStore;
using kv::test::readFile;
using kv::test::writeFile;

namespace {

// Each mutation is chosen from this seed alone, so a failing case number repeats exactly.
// 3000 cases take about three seconds under the sanitizers on a busy machine.
constexpr unsigned kSeed = 20240611;
constexpr int kCases = 3000;

// A box file holding every kind of value the format has, nested lists and maps included,
// under integer and text keys, with a superseded and a deleted entry.
QByteArray seedFile(BoxStore& store) {
    using kv::test::Sample;
    using kv::test::Shade;
    auto box = store.openUntypedBox("seed");
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const Sample sample{QStringLiteral("s1"), 7, 2.5, {"a", "ß"}, utc, Shade::dim};
    kv::BoxMap typedKeys;
    typedKeys.insert(qint64(1), QStringLiteral("one"));
    typedKeys.insert(2.5, QVariantList{true, QVariant()});
    typedKeys.insert(QVariant(), QVariant::fromValue(QList<qint64>{1, 2}));
    const QVariantMap nestedMap{
        {QStringLiteral("list"), QVariantList{1, QVariantList{QStringLiteral("deep"), 2.0}}},
        {QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), QByteArray("\0\1", 2)}}},
    };
    box.putAll({
        {0, QVariant()},
        {1, qint64(-42)},
        {2, 3.25},
        {3, true},
        {4294967295u, QStringLiteral("héllo 🎧")},
        {"bytes", QByteArray("\x00\xff\x10", 3)},
        {"ints", QVariant::fromValue(QList<qint64>{1, -2, 3})},
        {"doubles", QVariant::fromValue(QList<double>{0.5, -1e300})},
        {"bools", QVariant::fromValue(QList<bool>{true, false})},
        {"texts", QStringList{"x", "", "ÿ"}},
        {"any", QVariantList{QStringLiteral("x"), 1, QVariant(), QVariantList{}}},
        {"map", QVariant(nestedMap)},
        {"typed keys", QVariant::fromValue(typedKeys)},
        {"refs", QVariant::fromValue(kv::BoxReferenceList{"other", {BoxKey(5), BoxKey("k")}})},
        {"local", QDateTime::fromMSecsSinceEpoch(1700000000456, Qt::LocalTime)},
        {"utc", utc},
        {"big", QVariant::fromValue(kv::BoxBigInteger{"-123456789012345678901234567890"})},
        {"record", QVariant::fromValue(sample)},
        {"records", QVariantList{QVariant::fromValue(sample), QVariant::fromValue(sample)}},
        {"shade", QVariant::fromValue(Shade::dark)},
    });
    box.put("any", QStringLiteral("superseded"));
    box.put("gone", 1);
    box.deleteKey("gone");
    box.close();
    return readFile(store.folder() + QStringLiteral("/seed.box"));
}

struct Span {
    qsizetype at;
    qsizetype size;
};

// What decoding the sound frames of `file` in order throws first; empty when they all decode.
QString firstDecodingError(const QByteArray& file, const kv::AdapterTable& adapters) {
    kv::box::FrameReader frames(file, nullptr);
    for (kv::box::RawFrame frame; frames.next(frame);) {
        try {
            kv::BoxReader reader(frame.body, adapters);
            (void)reader.readKey();
            if (reader.remaining() > 0) (void)reader.readValue();
        } catch (const BoxError& e) {
            return e.message();
        }
    }
    return {};
}

std::vector<Span> framesOf(const QByteArray& file) {
    std::vector<Span> frames;
    for (qsizetype at = 0; at + 4 <= file.size();) {
        const auto length = qsizetype(qFromLittleEndian<quint32>(file.constData() + at));
        frames.push_back({at, length});
        at += length;
    }
    return frames;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    // A damaged copy of `file`; `what` says how, for a failure message.
    QByteArray damage(const QByteArray& file, const std::vector<Span>& frames, QString& what) {
        const Span frame = frames[below(int(frames.size()))];
        const int mode = below(10);
        if (mode < 6) {
            // A frame whose content is damaged but whose length and checksum are sound, so the
            // value decoder runs on it.
            QByteArray body = file.mid(frame.at + 4, frame.size - 8);
            what = QStringLiteral("frame at %1 resealed:").arg(frame.at);
            for (int n = 1 + below(3); n > 0; --n) body = mutate(body, what);
            QByteArray out = file;
            out.replace(frame.at, frame.size, kv::test::frame(body));
            return out;
        }
        if (mode < 8) {
            what = QStringLiteral("raw:");
            QByteArray out = file;
            for (int n = 1 + below(3); n > 0; --n) out = mutate(out, what);
            return out;
        }
        // A length field set to an extreme; the checksum then no longer matches.
        const quint32 lengths[] = {0u,
                                   4u,
                                   7u,
                                   8u,
                                   quint32(frame.size - 1),
                                   quint32(frame.size + 1),
                                   quint32(file.size() - frame.at),
                                   quint32(file.size() - frame.at + 1),
                                   0x7fffffffu,
                                   0x80000000u,
                                   0xffffffffu};
        const quint32 length = lengths[below(int(std::size(lengths)))];
        what = QStringLiteral("length at %1 set to %2").arg(frame.at).arg(length);
        QByteArray out = file;
        qToLittleEndian(length, out.data() + frame.at);
        return out;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // A position in `data`, or its end when `orEnd`.
    qsizetype at(const QByteArray& data, bool orEnd = false) {
        const qsizetype size = data.size() + (orEnd ? 1 : 0);
        return size == 0 ? 0 : qsizetype(below(int(size)));
    }

    QByteArray mutate(QByteArray data, QString& what) {
        // Counts and lengths worth trying: empty, one, the bounds of the integer types.
        static const quint32 extremes[] = {
            0u, 1u, 2u, 255u, 256u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu, 0x10000u};
        // Type bytes the format knows, and the adapters' first ids.
        static const char types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 39, 41};
        switch (below(data.isEmpty() ? 2 : 8)) {
            case 0: {
                const qsizetype pos = at(data, true);
                const QByteArray bytes = randomBytes(1 + below(8));
                data.insert(pos, bytes);
                what += QStringLiteral(" insert %1 at %2;").arg(bytes.size()).arg(pos);
                break;
            }
            case 1: {
                // A copy of a stretch of the data: repeats structure, nesting deeper.
                if (data.isEmpty()) break;
                const qsizetype from = at(data);
                const qsizetype size = 1 + below(int(std::min<qsizetype>(64, data.size() - from)));
                const qsizetype pos = at(data, true);
                data.insert(pos, data.mid(from, size));
                what += QStringLiteral(" copy %1 from %2 to %3;").arg(size).arg(from).arg(pos);
                break;
            }
            case 2: {
                const qsizetype pos = at(data);
                data[pos] = char(data[pos] ^ (1 << below(8)));
                what += QStringLiteral(" flip bit at %1;").arg(pos);
                break;
            }
            case 3: {
                const qsizetype pos = at(data);
                data[pos] = below(2) ? char(below(256)) : types[below(int(std::size(types)))];
                what += QStringLiteral(" byte at %1 = %2;").arg(pos).arg(quint8(data[pos]));
                break;
            }
            case 4: {
                const qsizetype size = at(data);
                data.truncate(size);
                what += QStringLiteral(" truncate to %1;").arg(size);
                break;
            }
            case 5: {
                const qsizetype pos = at(data);
                const qsizetype size = std::min<qsizetype>(1 + below(16), data.size() - pos);
                data.remove(pos, size);
                what += QStringLiteral(" remove %1 at %2;").arg(size).arg(pos);
                break;
            }
            default: {
                // A count or length field, wherever one might be.
                if (data.size() < 4) break;
                const qsizetype pos = qsizetype(below(int(data.size() - 3)));
                const quint32 value = extremes[below(int(std::size(extremes)))];
                qToLittleEndian(value, data.data() + pos);
                what += QStringLiteral(" u32 at %1 = %2;").arg(pos).arg(value);
                break;
            }
        }
        return data;
    }

    QByteArray randomBytes(int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes) c = char(below(256));
        return bytes;
    }

    std::mt19937 rng_;
};

TEST(BoxFuzz, DamagedFilesOpenOrFailWithBoxErrorAndNeverCrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BoxStore store;
    store.init(dir.path());
    store.registerAdapter(std::make_shared<kv::test::SampleAdapter>());
    store.registerAdapter(std::make_shared<kv::test::ShadeAdapter>());
    const QByteArray seed = seedFile(store);
    const std::vector<Span> frames = framesOf(seed);
    ASSERT_GE(frames.size(), 20u);
    const QString path = dir.filePath(QStringLiteral("fuzz.box"));
    const QString lock = dir.filePath(QStringLiteral("fuzz.lock"));

    Mutator mutator(kSeed);
    int opened = 0;
    int repaired = 0;
    int refused = 0;
    for (int n = 0; n < kCases; ++n) {
        QString what;
        const QByteArray damaged = mutator.damage(seed, frames, what);
        const auto where = [&] {
            return QStringLiteral("case %1, %2").arg(n).arg(what).toStdString();
        };
        writeFile(path, damaged);
        const QString expected = firstDecodingError(damaged, *store.adapters()->snapshot());
        try {
            auto box = store.openUntypedBox("fuzz");
            if (!expected.isEmpty())
                ADD_FAILURE() << where() << ": opened, though " << expected.toStdString();
            // Every value was checked at the open; reading them all holds no surprise.
            try {
                (void)box.values();
            } catch (const BoxError& e) {
                ADD_FAILURE() << where()
                              << ": opened, then a read failed: " << e.message().toStdString();
            }
            // A repair only ever cuts the damaged tail off.
            const QByteArray kept = readFile(path);
            if (!damaged.startsWith(kept)) ADD_FAILURE() << where() << ": not a prefix";
            if (kept.size() != damaged.size()) ++repaired;
            ++opened;
        } catch (const BoxError& e) {
            if (e.message() != expected)
                ADD_FAILURE() << where() << ": refused with " << e.message().toStdString()
                              << ", not " << expected.toStdString();
            if (readFile(path) != damaged) ADD_FAILURE() << where() << ": a refused file changed";
            if (QFileInfo::exists(lock)) ADD_FAILURE() << where() << ": the lock is left behind";
            ++refused;
        } catch (const std::exception& e) {
            ADD_FAILURE() << where() << ": " << typeid(e).name() << ": " << e.what();
        } catch (...) {
            ADD_FAILURE() << where() << ": an exception of unknown type";
        }
        store.closeAll();
    }
    // Every outcome was common, so the mutations reach the decoder and the repair.
    EXPECT_GT(opened - repaired, kCases / 10);
    EXPECT_GT(repaired, kCases / 10);
    EXPECT_GT(refused, kCases / 10);
}

}  // namespace
