#include "platform/box/box_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <future>
#include <map>
#include <thread>

#include "platform/box/compaction.h"
#include "platform/box/shared_texts.h"
#include "tests/platform/box/box_test_support.h"
#include "tests/support/log_capture.h"

using kv::Box;
using kv::BoxError;
using kv::BoxKey;
using kv::BoxStore;
using kv::test::frame;
using kv::test::LogCapture;
using kv::test::readFile;
using kv::test::textKey;
using kv::test::textValue;
using kv::test::writeFile;

namespace {

class BoxStoreTest : public ::testing::Test {
protected:
    BoxStoreTest() : store(std::make_shared<kv::test::FaultyFileSystem>(faults)) {
        EXPECT_TRUE(dir.isValid());
        store.init(dir.path() + "/boxes/");
        store.registerAdapter(std::make_shared<kv::test::SampleAdapter>());
        store.registerAdapter(std::make_shared<kv::test::ShadeAdapter>());
    }

    QString path(const QString& file) const { return dir.path() + "/boxes/" + file; }

    // Writes `bytes` as the box file of "damaged" (creating the folder).
    void writeBox(const QByteArray& bytes, const QString& file = "damaged.box") {
        QDir().mkpath(dir.path() + "/boxes");
        writeFile(path(file), bytes);
    }

    static QString errorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const BoxError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    // Counts the frames of a box file by their length fields.
    int frameCount(const QString& file) const {
        const QByteArray bytes = readFile(path(file));
        int count = 0;
        for (qsizetype at = 0; at + 4 <= bytes.size(); ++count) {
            at += qFromLittleEndian<quint32>(bytes.constData() + at);
        }
        return count;
    }

    QTemporaryDir dir;
    kv::test::Faults faults;
    BoxStore store;
};

QByteArray textFrame(const QByteArray& key, const QByteArray& value) {
    return frame(textKey(key) + textValue(value));
}

}  // namespace

// What a box written by the engine holds, byte for byte (CRCs computed independently).
TEST_F(BoxStoreTest, WritesFramesExactlyAsTheFormatSays) {
    auto box = store.openUntypedBox("Golden");
    box.put("id", QStringLiteral("hi"));
    box.put(7, true);
    box.deleteKey("id");
    box.deleteKey("absent");  // writes nothing
    box.put("n", QVariant());
    box.put("t", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    const QByteArray expected = QByteArray::fromHex(
        "13000000 0102 6964 04 02000000 6869 d9dd1bc3"
        "0f000000 00 07000000 03 01 c71650b9"
        "0c000000 0102 6964 820c5577"
        "0c000000 0101 6e 00 5d818d70"
        "15000000 0101 74 12 00b08756febc7842 01 d4b3190f");
    EXPECT_EQ(readFile(path("golden.box")).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(QFileInfo::exists(path("golden.lock")));
    box.close();
    EXPECT_FALSE(QFileInfo::exists(path("golden.lock")));
}

TEST_F(BoxStoreTest, OpenRepairsADamagedTailByTruncation) {
    const QByteArray a = textFrame("a", "1");
    const QByteArray b = textFrame("b", "2");
    const QByteArray c = textFrame("c", "3");
    QByteArray badCrc = b;
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x55);
    QByteArray shortLength = b;
    shortLength[0] = 7;
    QByteArray longLength = b;
    longLength[0] = char(b.size() + 1);
    struct Case {
        const char* name;
        QByteArray file;
        qsizetype keptBytes;
        QStringList keys;
    };
    const Case cases[] = {
        {"empty file", {}, 0, {}},
        {"clean", a + b, a.size() + b.size(), {"a", "b"}},
        {"1 stray byte", a + b + "\x01", a.size() + b.size(), {"a", "b"}},
        {"2 stray bytes", a + b + "\x01\x02", a.size() + b.size(), {"a", "b"}},
        {"3 stray bytes", a + b + "\x01\x02\x03", a.size() + b.size(), {"a", "b"}},
        {"bad checksum mid-file", a + badCrc + c, a.size(), {"a"}},
        {"length below 8", a + shortLength + c, a.size(), {"a"}},
        {"length beyond the file", a + longLength, a.size(), {"a"}},
        {"partial last frame", a + b.left(b.size() - 1), a.size(), {"a"}},
        {"spare bytes inside a frame are skipped",
         a + frame(textKey("b") + textValue("2") + "\7\7"),
         a.size() + b.size() + 2,
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBox(c.file);
        LogCapture logs;
        auto box = store.openUntypedBox("damaged");
        QStringList keys;
        for (const BoxKey& key : box.keys()) keys << key.text();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(readFile(path("damaged.box")).size(), c.keptBytes);
        const bool repaired = c.keptBytes != c.file.size();
        EXPECT_EQ(logs.count("Recovering corrupted box."), repaired ? 1 : 0);
        // Writes go on right after the last good frame.
        box.put("d", QStringLiteral("4"));
        box.close();
        EXPECT_EQ(store.openUntypedBox("damaged").get("d"), QVariant(QStringLiteral("4")));
        store.closeAll();
    }
}

TEST_F(BoxStoreTest, ADecodingErrorInASoundFrameFailsTheOpenAndTouchesNothing) {
    const QByteArray good = textFrame("a", "1");
    const struct {
        const char* name;
        QByteArray body;
        QString message;
    } cases[] = {
        {"unknown type byte", textKey("b") + QByteArray(1, '\x0d'),
         "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unsupported key type", QByteArray("\x02\x00", 2),
         "Unsupported key type. Frame might be corrupted."},
        {"text key longer than the frame", QByteArray::fromHex("01 09 6162"),
         "Not enough bytes available."},
        {"malformed UTF-8 in a key", QByteArray::fromHex("01 02 61ff"),
         "Invalid UTF-8 text in box data."},
        {"payload longer than the frame", textKey("b") + QByteArray::fromHex("04 09000000 61"),
         "Not enough bytes available."},
        {"malformed UTF-8", textKey("b") + QByteArray::fromHex("04 01000000 ff"),
         "Invalid UTF-8 text in box data."},
        // What the record's adapter refuses counts as well.
        {"a record without a required field",
         textKey("b") + QByteArray::fromHex("27 01 02 02 0000000000000040"),
         "Box record field 0 is missing or null; expected a QString."},
        {"a record field of another type",
         textKey("b") + QByteArray::fromHex("27 02 00 02 0000000000000040 02 02 0000000000000040"),
         "Box record field 0 is a double; expected a QString."},
        {"malformed UTF-8 inside a record",
         textKey("b") + QByteArray::fromHex("27 02 00 04 02000000 61ff 02 02 0000000000000040"),
         "Invalid UTF-8 text in box data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = good + frame(c.body) + textFrame("z", "9");
        writeBox(file);
        LogCapture logs;
        EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("damaged"); }), c.message);
        EXPECT_EQ(readFile(path("damaged.box")), file);
        EXPECT_FALSE(logs.contains("Recovering corrupted box."));
        EXPECT_FALSE(store.isBoxOpen("damaged"));
        EXPECT_FALSE(QFileInfo::exists(path("damaged.lock")));
    }
    // A frame is checked even when a later one replaces its key.
    writeBox(good + frame(textKey("a") + QByteArray(1, '\x0d')) + good);
    EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("damaged"); }),
              "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
}

// Values are decoded from their frames at each read: after overwrites, deletions, a
// compaction (which moves every frame) and a clear, a box reads what a reopen of its file
// reads, a written value included (an int comes back as the stored integer, a qint64).
TEST_F(BoxStoreTest, ReadsDecodeTheFramesTheIndexPointsAt) {
    using kv::test::Sample;
    using kv::test::Shade;
    auto box = store.openBox<Sample>("samples");
    std::map<QString, Sample> expected;
    const auto sample = [](int i) {
        return Sample{QStringLiteral("s%1 é").arg(i),
                      i,
                      i / 4.0,
                      {QString::number(i), "ü"},
                      std::nullopt,
                      Shade(i % 3)};
    };
    const auto check = [&](const Box<Sample>& opened, const char* step) {
        SCOPED_TRACE(step);
        QList<BoxKey> keys;
        for (const auto& [key, value] : expected) keys.append(key);
        ASSERT_EQ(opened.keys(), keys);
        const QList<Sample> values = opened.values();
        ASSERT_EQ(values.size(), qsizetype(expected.size()));
        qsizetype i = 0;
        for (const auto& [key, value] : expected) {
            const std::optional<Sample> got = opened.get(key);
            ASSERT_TRUE(got.has_value()) << key.toStdString();
            for (const Sample& read : {*got, values[i++]}) {
                EXPECT_EQ(read.id, value.id);
                EXPECT_EQ(read.count, value.count);
                EXPECT_EQ(read.tags, value.tags);
                EXPECT_EQ(read.shade, value.shade);
            }
        }
    };
    QList<std::pair<BoxKey, Sample>> first;
    for (int i = 0; i < 200; ++i) {
        first.append({QStringLiteral("k%1").arg(i, 3, 10, QChar('0')), sample(i)});
        expected[first.back().first.text()] = sample(i);
    }
    box.putAll(first);
    check(box, "put");
    for (int i = 0; i < 200; i += 3) {
        const QString key = QStringLiteral("k%1").arg(i, 3, 10, QChar('0'));
        box.put(key, sample(1000 + i));
        expected[key] = sample(1000 + i);
    }
    box.putAll({{"a-new", sample(5000)}, {"z-new", sample(5001)}, {"a-new", sample(5002)}});
    expected["a-new"] = sample(5002);
    expected["z-new"] = sample(5001);
    check(box, "overwritten");
    QList<BoxKey> gone;
    for (int i = 1; i < 200; i += 4) gone.append(QStringLiteral("k%1").arg(i, 3, 10, QChar('0')));
    box.deleteAll(gone);
    for (const BoxKey& key : gone) expected.erase(key.text());
    check(box, "deleted");
    const qint64 superseded = box.stats().superseded;
    box.compact();
    EXPECT_EQ(frameCount("samples.box"), int(expected.size()));
    check(box, "compacted");
    box.close();
    auto again = store.openBox<Sample>("samples");
    EXPECT_EQ(again.stats().superseded, 0);
    EXPECT_GT(superseded, 0);
    check(again, "reopened");
    again.clear();
    expected.clear();
    check(again, "cleared");

    auto untyped = store.openUntypedBox("untyped");
    untyped.put("n", 5);
    EXPECT_EQ(untyped.get("n")->metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(untyped.getAs<int>("n"), 5);
}

// A read given known texts hands out the known one for each equal text it decodes, on every
// thread it decodes on; the texts are collected once, when first needed, and other texts
// are read as ever.
TEST_F(BoxStoreTest, AReadGivenKnownTextsHandsThemOutForEqualTexts) {
    using kv::test::Sample;
    const auto longTag = [](int i) {
        return QStringLiteral("a tag long enough to share %1").arg(i);
    };
    QList<std::pair<BoxKey, Sample>> samples;
    for (int i = 0; i < 5000; ++i) {
        Sample sample;
        sample.id = QStringLiteral("sample %1").arg(i);
        sample.tags = {longTag(i % 10), QStringLiteral("a tag of this sample alone %1").arg(i)};
        samples.append({sample.id, sample});
    }
    auto box = store.openBox<Sample>("samples");
    box.putAll(samples);

    QStringList known;
    for (int i = 0; i < 10; ++i) known.append(longTag(i));
    int collected = 0;
    const auto texts = std::make_shared<kv::box::KnownTexts>([&](kv::box::KnownTexts& out) {
        ++collected;
        for (const QString& text : known) out.add(text);
    });
    EXPECT_EQ(collected, 0);
    const QList<Sample> values = box.values(texts.get());
    EXPECT_EQ(collected, 1);
    ASSERT_EQ(values.size(), samples.size());
    for (const Sample& read : values) {  // in key order
        const int n = read.id.sliced(7).toInt();
        ASSERT_EQ(read.tags, samples[n].second.tags);
        EXPECT_TRUE(read.tags[0].isSharedWith(known[n % 10])) << n;
        EXPECT_FALSE(read.tags[1].isSharedWith(known[n % 10])) << n;
    }
    const QList<Sample> plain = box.values();  // without them, the same values
    ASSERT_EQ(plain.size(), values.size());
    for (qsizetype i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].tags, values[i].tags);
    EXPECT_EQ(collected, 1);
}

// A typed box's values are decoded on several threads when there are many; the one that
// is not of the box's type named is the first in key order, as in a read one by one.
TEST_F(BoxStoreTest, ALargeTypedBoxNamesItsFirstValueOfAnotherType) {
    using kv::test::Sample;
    auto untyped = store.openUntypedBox("mixed");
    QList<std::pair<BoxKey, QVariant>> all;
    for (int i = 0; i < 20000; ++i) {
        const QString key = QStringLiteral("k%1").arg(i, 5, 10, QChar('0'));
        all.append({key, QVariant::fromValue(Sample{key, i, 1.0, {}, {}, {}})});
    }
    all[17000].second = QStringLiteral("text");
    all[3000].second = QVariant();
    all[19000].second = 7;
    untyped.putAll(all);
    untyped.close();
    auto typed = store.openBox<Sample>("mixed");
    EXPECT_EQ(errorOf([&] { (void)typed.values(); }),
              "The value under key \"k03000\" in box \"mixed\" is a null, not a kv::test::Sample.");
    EXPECT_EQ(typed.get("k03000"), std::nullopt);
    EXPECT_EQ(typed.get("k04000")->count, 4000);
    EXPECT_EQ(errorOf([&] { (void)typed.get("k17000"); }),
              "The value under key \"k17000\" in box \"mixed\" is a QString, not a "
              "kv::test::Sample.");
}

// A large box decodes on several threads: what it holds, its superseded count and, when
// frames do not decode, the error of the first of them are those of reading it in order.
TEST_F(BoxStoreTest, ALargeBoxOpensAsItsFramesReadInOrder) {
    QList<QByteArray> frames;
    std::map<QByteArray, QString> expected;
    qint64 superseded = 0;
    for (int i = 0; i < 30000; ++i) {
        const QByteArray key = "k" + QByteArray::number(i % 12000);
        if (i % 7 == 3) {
            frames.append(frame(textKey(key)));
            superseded += qint64(expected.erase(key));
            continue;
        }
        frames.append(textFrame(key, QByteArray::number(i)));
        if (!expected.insert_or_assign(key, QString::number(i)).second) ++superseded;
    }
    writeBox(frames.join(), "big.box");
    {
        auto box = store.openUntypedBox("big");
        EXPECT_EQ(box.size(), qsizetype(expected.size()));
        EXPECT_EQ(box.stats().superseded, superseded);
        for (const auto& [key, value] : expected)
            ASSERT_EQ(box.get(QString::fromLatin1(key)), std::optional<QVariant>(value))
                << key.data();
        box.close();
    }

    frames[15000] = frame(textKey("b") + QByteArray(1, '\x0d'));
    frames[25000] = frame(textKey("b") + QByteArray::fromHex("04 01000000 ff"));
    const QByteArray broken = frames.join();
    writeBox(broken, "big.box");
    EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("big"); }),
              "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
    EXPECT_EQ(readFile(path("big.box")), broken);
    EXPECT_FALSE(store.isBoxOpen("big"));
}

// The open reads a file in pieces of 4 MiB and checks each piece's frames as it goes. A
// file of several pieces opens as its frames read in order, the frames that span the end
// of a piece included (here one whose length field does), and damage in a later piece is
// judged as in the first: a bad checksum ends the box there, a key or a value that does
// not decode fails the open.
TEST_F(BoxStoreTest, AFileOfSeveralReadPiecesOpensAsItsFramesReadInOrder) {
    constexpr qsizetype kPiece = 4 << 20;
    constexpr qsizetype kFrameBytes = 21;  // a frame's bytes beside its value's text
    QList<QByteArray> frames;
    QList<QByteArray> texts;
    QList<qsizetype> starts;
    qsizetype size = 0;
    const auto add = [&](qsizetype textBytes) {
        const qsizetype i = frames.size();
        texts.append(QByteArray(textBytes, char('a' + i % 26)));
        starts.append(size);
        frames.append(textFrame("k" + QByteArray::number(i).rightJustified(5, '0'), texts[i]));
        size += frames.back().size();
    };
    const auto varied = [&] { return 379 + (frames.size() * 7919) % 1000; };
    while (size < kPiece - 3000) add(varied());
    add(kPiece - 2 - size - kFrameBytes);
    const qsizetype straddling = frames.size();
    while (size < 2 * kPiece + 100000) add(varied());
    ASSERT_EQ(starts[straddling], kPiece - 2);
    const QByteArray file = frames.join();
    writeBox(file, "pieces.box");
    {
        auto box = store.openUntypedBox("pieces");
        const QList<QVariant> values = box.values();
        ASSERT_EQ(values.size(), frames.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], QVariant(QString::fromLatin1(texts[i]))) << i;
        box.close();
    }

    const qsizetype third =
        std::upper_bound(starts.begin(), starts.end(), 2 * kPiece + 10) - starts.begin();
    for (const qsizetype damaged : {straddling, third}) {
        SCOPED_TRACE(damaged);
        QByteArray bytes = file;
        bytes[starts[damaged] + 30] = char(bytes[starts[damaged] + 30] ^ 1);
        writeBox(bytes, "pieces.box");
        LogCapture logs;
        auto box = store.openUntypedBox("pieces");
        EXPECT_EQ(box.size(), damaged);
        EXPECT_EQ(box.values().size(), damaged);
        EXPECT_EQ(readFile(path("pieces.box")), file.first(starts[damaged]));
        EXPECT_EQ(logs.count("Recovering corrupted box."), 1);
        store.closeAll();
    }

    // A key or a value that does not decode in a later piece fails the open, the file
    // staying whole; so does one in the frame that spans two pieces.
    const struct {
        qsizetype at;
        QByteArray body;
        QString message;
    } refusals[] = {
        {straddling + 100, QByteArray("\x02\x00", 2),
         "Unsupported key type. Frame might be corrupted."},
        {third, textKey("k") + QByteArray::fromHex("04 01000000 ff"),
         "Invalid UTF-8 text in box data."},
        {straddling, textKey("k") + QByteArray(1, '\x0d'),
         "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.at);
        QList<QByteArray> bad = frames;
        // The same size, so that the frame keeps its place across the pieces.
        QByteArray body = r.body;
        body += QByteArray(frames[r.at].size() - frame(body).size(), '\0');
        bad[r.at] = frame(body);
        ASSERT_EQ(bad[r.at].size(), frames[r.at].size());
        const QByteArray refused = bad.join();
        writeBox(refused, "pieces.box");
        EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("pieces"); }), r.message);
        EXPECT_EQ(readFile(path("pieces.box")), refused);
        EXPECT_FALSE(store.isBoxOpen("pieces"));
    }
}

// One sound frame holding 50,000 nested lists used to exhaust the stack at every open. It
// is refused like any frame that does not decode: the open fails, the file stays whole.
TEST_F(BoxStoreTest, AFrameNestedTooDeepFailsTheOpenWithoutExhaustingTheStack) {
    QByteArray deep = textKey("deep");
    for (int i = 0; i < 50000; ++i) deep += QByteArray::fromHex("0a 01000000");
    deep += QByteArray(1, '\0');
    const QByteArray file = textFrame("a", "1") + frame(deep) + textFrame("z", "9");
    writeBox(file, "_metabox.box");
    LogCapture logs;
    EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("_metaBox"); }),
              "Cannot read a value nested more than 64 levels deep.");
    EXPECT_EQ(readFile(path("_metabox.box")), file);
    EXPECT_FALSE(logs.contains("Recovering corrupted box."));
    EXPECT_FALSE(store.isBoxOpen("_metaBox"));
    EXPECT_FALSE(QFileInfo::exists(path("_metabox.lock")));
}

TEST_F(BoxStoreTest, DeletionAndNullFrames) {
    auto box = store.openUntypedBox("frames");
    box.put("k", QStringLiteral("v"));
    const qint64 before = box.stats().fileSize;
    box.deleteAll({"absent", "other"});
    EXPECT_EQ(box.stats().fileSize, before);

    box.deleteAll({"k", "k"});  // present once: one deletion frame of length, key, checksum
    EXPECT_EQ(readFile(path("frames.box")).mid(before), frame(textKey("k")));
    EXPECT_FALSE(box.contains("k"));

    box.put("n", QVariant());
    EXPECT_TRUE(box.contains("n"));
    EXPECT_EQ(box.get("n"), std::optional<QVariant>(QVariant()));
    EXPECT_EQ(box.get("k"), std::nullopt);
    box.close();
    auto again = store.openUntypedBox("frames");
    EXPECT_TRUE(again.contains("n"));
    EXPECT_FALSE(again.contains("k"));
    EXPECT_EQ(again.size(), 1);
}

// Deletes go through a hash set of keys, so every key kind is hashed here; the integer
// 1 and the text "1" are different keys.
TEST_F(BoxStoreTest, DeletesOfEveryKeyKindStayDeletedAcrossAReopen) {
    struct Case {
        const char* name;
        QList<BoxKey> put;
        QList<BoxKey> deleted;  // one deleteKey each, or one deleteAll when `batch`
        bool batch;
        QList<BoxKey> left;
    };
    const Case cases[] = {
        {"one integer key", {5}, {5}, false, {}},
        {"integer keys at the bounds", {0, 5, 4294967295u}, {4294967295u, 0}, false, {5}},
        {"text keys", {"a", "b", ""}, {"a", ""}, false, {"b"}},
        {"mixed keys", {1, "1", 2, "b"}, {1, "b"}, false, {2, "1"}},
        {"mixed batch with repeats and absent keys",
         {7, 8, "x", "y"},
         {7, "x", 7, "absent", 99, 8, "x"},
         true,
         {"y"}},
        {"absent integer key", {3}, {4}, false, {3}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("deletes%1").arg(round++);
        auto box = store.openUntypedBox(name);
        for (const BoxKey& key : c.put) box.put(key, QStringLiteral("v ") + key.toString());
        if (c.batch) {
            box.deleteAll(c.deleted);
        } else {
            for (const BoxKey& key : c.deleted) box.deleteKey(key);
        }
        const auto check = [&](const Box<QVariant>& opened) {
            EXPECT_EQ(opened.keys(), c.left);
            for (const BoxKey& key : c.deleted) {
                if (c.left.contains(key)) continue;
                EXPECT_FALSE(opened.contains(key)) << key.toString().toStdString();
                EXPECT_EQ(opened.get(key), std::nullopt) << key.toString().toStdString();
            }
            for (const BoxKey& key : c.left)
                EXPECT_EQ(opened.get(key), QVariant(QStringLiteral("v ") + key.toString()));
        };
        check(box);
        box.close();
        LogCapture logs;
        auto again = store.openUntypedBox(name);
        EXPECT_FALSE(logs.contains("Recovering corrupted box."));
        check(again);
        again.close();
    }
}

TEST_F(BoxStoreTest, KeysBeyondTheFormatAreRefusedBeforeAnythingIsWritten) {
    auto box = store.openUntypedBox("keys");
    const QString longest(255, QChar('k'));
    box.put(longest, 1);
    box.put(4294967295u, 2);
    const qint64 size = box.stats().fileSize;

    EXPECT_TRUE(errorOf([&] { box.put(QString(256, QChar('k')), 3); }).contains("255"));
    EXPECT_TRUE(errorOf([&] { box.put(QString(86, QChar(0x20AC)), 3); }).contains("258"));
    EXPECT_TRUE(errorOf([&] { box.put(-1, 3); }).contains("out of range"));
    EXPECT_TRUE(errorOf([&] { box.put(qint64(1) << 32, 3); }).contains("out of range"));
    // One bad key fails the whole batch.
    EXPECT_NE(errorOf([&] { box.putAll({{"ok", 4}, {QString(300, 'x'), 5}}); }), "no error");
    EXPECT_EQ(box.stats().fileSize, size);
    EXPECT_EQ(box.size(), 2);

    box.close();
    auto again = store.openUntypedBox("keys");
    EXPECT_EQ(again.get(longest), QVariant(qint64(1)));
    EXPECT_EQ(again.get(4294967295u), QVariant(qint64(2)));
}

TEST_F(BoxStoreTest, SixtyTwoPutsOfOneKeyCompactOnTheLast) {
    auto box = store.openUntypedBox("counter");
    for (int i = 1; i <= 61; ++i) box.put("k", i);
    EXPECT_EQ(box.stats().superseded, 60);
    EXPECT_EQ(frameCount("counter.box"), 61);
    box.put("k", 62);
    EXPECT_EQ(box.stats().superseded, 0);
    EXPECT_EQ(frameCount("counter.box"), 1);
    EXPECT_FALSE(QFileInfo::exists(path("counter.boxc")));
    // Writes after the compaction land after the one remaining frame.
    box.put("j", 1);
    box.close();
    auto again = store.openUntypedBox("counter");
    EXPECT_EQ(again.get("k"), QVariant(qint64(62)));
    EXPECT_EQ(again.get("j"), QVariant(qint64(1)));
}

TEST_F(BoxStoreTest, CompactionRuleWeighsSupersededAgainstLiveKeys) {
    auto rewrite = [&](const QString& name, int live, int superseded) {
        auto box = store.openUntypedBox(name);
        QList<std::pair<BoxKey, QVariant>> all;
        for (int i = 0; i < live; ++i) all.append({QString::number(i), i});
        box.putAll(all);
        for (int i = 0; i < superseded; ++i) box.put(QString::number(i), -i);
        return box.stats();
    };
    const auto small = rewrite("small", 100, 61);  // 0.61 > 0.15
    EXPECT_EQ(small.superseded, 0);
    EXPECT_EQ(frameCount("small.box"), 100);
    const auto large = rewrite("large", 1000, 100);  // 0.10
    EXPECT_EQ(large.superseded, 100);
    EXPECT_EQ(frameCount("large.box"), 1100);

    EXPECT_FALSE(kv::box::compactionDue(60, 0));
    EXPECT_TRUE(kv::box::compactionDue(61, 0));  // no live keys: no division
    EXPECT_FALSE(kv::box::compactionDue(150, 1000));
    EXPECT_TRUE(kv::box::compactionDue(151, 1000));
}

TEST_F(BoxStoreTest, ALeftoverCompactionFileIsDiscardedOrPromoted) {
    const QByteArray kept = textFrame("kept", "box file");
    const QByteArray promoted = textFrame("promoted", "compaction file");
    {
        writeBox(kept, "mixed.box");
        writeBox(promoted, "mixed.boxc");
        LogCapture logs;
        auto box = store.openUntypedBox("mixed");
        EXPECT_EQ(box.keys(), QList<BoxKey>{BoxKey("kept")});
        EXPECT_FALSE(QFileInfo::exists(path("mixed.boxc")));
        EXPECT_FALSE(logs.contains("Restoring compacted file."));
    }
    {
        writeBox(promoted, "lonely.boxc");
        LogCapture logs;
        auto box = store.openUntypedBox("lonely");
        EXPECT_EQ(box.keys(), QList<BoxKey>{BoxKey("promoted")});
        EXPECT_EQ(logs.count("Restoring compacted file."), 1);
        EXPECT_FALSE(QFileInfo::exists(path("lonely.boxc")));
        EXPECT_EQ(readFile(path("lonely.box")), promoted);
    }
}

TEST_F(BoxStoreTest, AFailedWriteIsRolledBackInMemoryAndOnDisk) {
    auto box = store.openBox<kv::test::Sample>("samples");
    const kv::test::Sample first{"s", 1, 1.0, {}, std::nullopt, kv::test::Shade::light};
    box.put("a", first);
    const QByteArray before = readFile(path("samples.box"));

    kv::test::Sample second = first;
    second.count = 2;
    for (qint64 keep : {qint64(0), qint64(9)}) {  // a full disk, a short write
        SCOPED_TRACE(keep);
        faults.failWriteAfter = keep;
        EXPECT_NE(errorOf([&] { box.putAll({{"a", second}, {"b", second}}); }), "no error");
        faults.failWriteAfter = -1;
        EXPECT_EQ(box.get("a")->count, 1);
        EXPECT_FALSE(box.contains("b"));
        EXPECT_EQ(box.stats().superseded, 0);
        EXPECT_EQ(readFile(path("samples.box")), before);
    }

    // When even the cut-back fails, it is retried before the next write and at close, so
    // the whole first frame of the failed batch never comes back at the next open.
    faults.failWriteAfter = before.size() + 3;
    faults.failTruncate = true;
    EXPECT_NE(errorOf([&] { box.putAll({{"a", second}, {"b", second}}); }), "no error");
    faults.failWriteAfter = -1;
    faults.failTruncate = false;
    box.close();
    LogCapture logs;
    auto again = store.openBox<kv::test::Sample>("samples");
    EXPECT_FALSE(logs.contains("Recovering corrupted box."));
    EXPECT_EQ(again.keys(), QList<BoxKey>{"a"});
    EXPECT_EQ(again.get("a")->count, 1);

    faults.failWriteAfter = before.size() + 3;
    faults.failTruncate = true;
    EXPECT_NE(errorOf([&] { again.putAll({{"a", second}, {"b", second}}); }), "no error");
    faults.failWriteAfter = -1;
    faults.failTruncate = false;
    again.put("c", first);  // shorter than what the failed write left behind
    again.close();
    auto third = store.openBox<kv::test::Sample>("samples");
    EXPECT_FALSE(logs.contains("Recovering corrupted box."));
    EXPECT_EQ(third.keys(), (QList<BoxKey>{"a", "c"}));
    EXPECT_EQ(third.get("a")->count, 1);
}

TEST_F(BoxStoreTest, ALargeBatchIsOneWriteAndRollsBackWhole) {
    auto box = store.openUntypedBox("large");
    QList<std::pair<BoxKey, QVariant>> pairs;
    for (int i = 0; i < 3000; ++i)
        pairs.append({QString::number(i), QString(300, QChar('a' + i % 26))});
    faults.writes = 0;
    box.putAll(pairs);  // about 930 KB: several encoding pieces, one write
    EXPECT_EQ(faults.writes, 1);
    const qint64 size = box.stats().fileSize;
    EXPECT_GT(size, 3 * kv::box::kWritePieceSize);

    for (auto& pair : pairs) pair.second = QStringLiteral("changed");
    faults.failWriteAfter = kv::box::kWritePieceSize + 17;  // dies inside the second piece
    EXPECT_NE(errorOf([&] { box.putAll(pairs); }), "no error");
    faults.failWriteAfter = -1;
    EXPECT_EQ(box.stats().fileSize, size);
    EXPECT_EQ(readFile(path("large.box")).size(), size);
    box.close();
    auto again = store.openUntypedBox("large");
    EXPECT_EQ(again.size(), 3000);
    EXPECT_EQ(again.get("2999"), QVariant(QString(300, QChar('a' + 2999 % 26))));
}

// A write placed now and written on another thread: the box reads as before until it is
// finished, any other operation completes it first, and a failed one leaves nothing.
TEST_F(BoxStoreTest, APlacedWriteCountsOnlyOnceWrittenAndAnyOtherOperationCompletesIt) {
    const auto batchOf = [](const kv::Box<QVariant>& box, std::initializer_list<int> keys) {
        std::vector<kv::box::FrameBatch> batches;
        for (const int key : keys) {
            batches.emplace_back(box.adapters());
            batches.back().addPut(QString::number(key), QVariant(key * 10));
        }
        return batches;
    };
    auto box = store.openUntypedBox("placed");
    box.put("0", 0);

    // Finished after a worker wrote it; a write placed meanwhile goes after it.
    auto placed = box.place(batchOf(box, {1, 2}));
    EXPECT_EQ(box.keys(), QList<BoxKey>{"0"});
    EXPECT_EQ(box.values(), QVariantList{0});
    std::thread([placed] { placed->run(); }).join();
    EXPECT_FALSE(box.contains("1"));
    box.finish(placed);
    EXPECT_EQ(box.get("2"), QVariant(20));

    // Never run by a worker: a put, a clear, a close each write it first, in call order.
    const QList<std::pair<const char*, std::function<void()>>> others{
        {"a put", [&] { box.put("9", 90); }},
        {"a second placed write", [&] { box.finish(box.place(batchOf(box, {9}))); }},
        {"a delete", [&] { box.deleteKey("9"); }},
        {"a close", [&] { box.close(); }},
    };
    for (const auto& [name, other] : others) {
        SCOPED_TRACE(name);
        box = store.openUntypedBox("placed");
        placed = box.place(batchOf(box, {3}));
        other();
        box = store.openUntypedBox("placed");
        EXPECT_EQ(box.get("3"), QVariant(30));
        EXPECT_NO_THROW(box.finish(placed));
        box.deleteKey("3");
    }
    placed = box.place(batchOf(box, {3}));
    box.clear();
    EXPECT_EQ(box.size(), 0);
    box.finish(placed);
    EXPECT_EQ(box.size(), 0);

    // A failed write throws at finish, leaves the box and its file as they were, and a write
    // after it is not lost behind its bytes.
    box.put("0", 0);
    const QByteArray before = readFile(path("placed.box"));
    placed = box.place(batchOf(box, {4, 5}));
    faults.failWriteAfter = 5;
    std::thread([placed] { placed->run(); }).join();
    faults.failWriteAfter = -1;
    EXPECT_NE(errorOf([&] { box.finish(placed); }), "no error");
    EXPECT_EQ(box.keys(), QList<BoxKey>{"0"});
    EXPECT_EQ(readFile(path("placed.box")), before);
    box.put("6", 60);
    box.close();
    auto again = store.openUntypedBox("placed");
    EXPECT_EQ(again.keys(), (QList<BoxKey>{"0", "6"}));
}

// The puts of a placed write enter the index as if its batches were written one by one:
// a key of a later batch wins over the same key earlier, keys already held are replaced,
// new keys land among the old in order, and every replaced frame counts as superseded.
TEST_F(BoxStoreTest, APlacedWriteOfManyBatchesEndsAsTheSameWritesOneByOne) {
    const QList<QList<std::pair<QString, int>>> batches{
        {{"b", 1}, {"d", 2}, {"b", 3}},
        {{"a", 4}, {"d", 5}, {"f", 6}},
        {{"e", 7}, {"a", 8}},
    };
    auto placedBox = store.openUntypedBox("placed_many");
    auto plainBox = store.openUntypedBox("plain_many");
    for (auto* box : {&placedBox, &plainBox}) {
        box->put("c", 0);
        box->put("d", 0);
        box->put("g", 0);
    }
    std::vector<kv::box::FrameBatch> placedBatches;
    for (const auto& puts : batches) {
        placedBatches.emplace_back(placedBox.adapters());
        kv::box::FrameBatch plain(plainBox.adapters());
        for (const auto& [key, value] : puts) {
            placedBatches.back().addPut(key, QVariant(value));
            plain.addPut(key, QVariant(value));
        }
        plainBox.write(plain);
    }
    const auto placed = placedBox.place(std::move(placedBatches));
    std::thread([placed] { placed->run(); }).join();
    placedBox.finish(placed);

    EXPECT_EQ(placedBox.keys(), (QList<BoxKey>{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(placedBox.keys(), plainBox.keys());
    EXPECT_EQ(placedBox.values(), plainBox.values());
    EXPECT_EQ(placedBox.stats().superseded, plainBox.stats().superseded);
    EXPECT_EQ(placedBox.stats().superseded, 4);
    placedBox.close();
    EXPECT_EQ(store.openUntypedBox("placed_many").values(), plainBox.values());
}

// Batches filled from pieces that earlier batches gave back write what fresh batches do,
// none of the old bytes showing, and the pieces are the same memory again.
TEST_F(BoxStoreTest, BatchesReusePiecesGivenBackWithoutTheirOldBytes) {
    auto pooledBox = store.openUntypedBox("pooled");
    auto plainBox = store.openUntypedBox("plain");
    const auto pieces = std::make_shared<kv::box::FramePieces>();
    const QString large(300'000, u'x');  // a second piece in the first batch
    const char* reused = nullptr;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kv::box::FrameBatch pooled(pooledBox.adapters(), pieces);
        kv::box::FrameBatch plain(plainBox.adapters());
        for (auto* batch : {&pooled, &plain}) {
            batch->addPut(QStringLiteral("r%1").arg(round), QVariant(round));
            if (round == 0) batch->addPut("big", QVariant(large));
            batch->addDeletion("gone");
        }
        if (round > 0) {
            EXPECT_EQ(pooled.pieces().front().data(), reused);
        }
        ASSERT_EQ(pooled.pieces().size(), plain.pieces().size());
        for (size_t i = 0; i < pooled.pieces().size(); ++i) {
            EXPECT_EQ(pooled.pieces()[i], plain.pieces()[i]);
        }
        // Moved, as a sync moves its batches about: given back once, by the last holder.
        std::vector<kv::box::FrameBatch> moved;
        moved.push_back(std::move(pooled));
        reused = moved.front().pieces().back().data();
        pooledBox.write(moved.front());
        plainBox.write(plain);
    }
    EXPECT_EQ(pooledBox.values(), plainBox.values());
    pooledBox.close();
    EXPECT_EQ(readFile(path("pooled.box")), readFile(path("plain.box")));
}

TEST_F(BoxStoreTest, AFailedCompactionLeavesTheOldFileValid) {
    auto box = store.openUntypedBox("fragile");
    for (int i = 0; i < 10; ++i) box.put("k", i);
    const QByteArray before = readFile(path("fragile.box"));

    faults.failRename = true;
    EXPECT_EQ(errorOf([&] { box.compact(); }), "Could not rename: I/O error");
    faults.failRename = false;
    faults.failWriteAfter = 100;  // full disk while copying
    EXPECT_NE(errorOf([&] { box.compact(); }), "no error");
    faults.failWriteAfter = -1;
    EXPECT_EQ(readFile(path("fragile.box")), before);
    EXPECT_FALSE(QFileInfo::exists(path("fragile.boxc")));
    EXPECT_EQ(box.stats().superseded, 9);

    // A box file cut short behind the store's back: the frames cannot be copied in full.
    QFile::resize(path("fragile.box"), before.size() - 5);
    EXPECT_EQ(errorOf([&] { box.compact(); }), "Could not compact box: Unexpected EOF.");
    EXPECT_FALSE(QFileInfo::exists(path("fragile.boxc")));
    QFile::resize(path("fragile.box"), 0);
    writeFile(path("fragile.box"), before);

    // The box goes on working, and a later compaction succeeds.
    box.put("k", 10);
    box.compact();
    EXPECT_EQ(frameCount("fragile.box"), 1);
    box.close();
    EXPECT_EQ(store.openUntypedBox("fragile").get("k"), QVariant(qint64(10)));
}

TEST_F(BoxStoreTest, AnAutomaticCompactionThatFailsDoesNotFailTheWrite) {
    auto box = store.openUntypedBox("auto");
    for (int i = 0; i < 61; ++i) box.put("k", i);
    faults.failRename = true;
    LogCapture logs;
    EXPECT_NO_THROW(box.put("k", 61));  // stored; only the compaction failed
    EXPECT_EQ(logs.count("was not compacted"), 1);
    EXPECT_EQ(box.stats().superseded, 61);
    faults.failRename = false;
    box.close();
    EXPECT_EQ(store.openUntypedBox("auto").get("k"), QVariant(qint64(61)));
}

TEST_F(BoxStoreTest, KeysAndValuesComeInKeyOrder) {
    auto box = store.openUntypedBox("order");
    box.putAll({{"b", 1}, {10, 2}, {"B", 3}, {2, 4}, {"a", 5}});
    const QList<BoxKey> expected{2, 10, "B", "a", "b"};
    EXPECT_EQ(box.keys(), expected);
    EXPECT_EQ(box.values(),
              (QList<QVariant>{qint64(4), qint64(2), qint64(3), qint64(5), qint64(1)}));
    box.close();
    EXPECT_EQ(store.openUntypedBox("order").keys(), expected);

    // Texts that agree in their first code units, or end within them (a NUL unit sorts after
    // the end), and units past the BMP: still code-unit order, each found again.
    auto texts = store.openUntypedBox("prefixes");
    const QStringList sorted{QStringLiteral("abc"),
                             QStringLiteral("abc") + QChar(0),
                             QStringLiteral("abcd"),
                             QStringLiteral("abcdA"),
                             QStringLiteral("abcda"),
                             QStringLiteral("abce"),
                             QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00),
                             QStringLiteral("a") + QChar(0xFFFF),
                             QString(QChar(0xE000))};
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) texts.put(sorted[i], qint64(i));
    QList<BoxKey> keys;
    for (const QString& text : sorted) keys.append(text);
    EXPECT_EQ(texts.keys(), keys);
    for (qsizetype i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(texts.get(sorted[i]), QVariant(qint64(i)));
    EXPECT_FALSE(texts.get(QStringLiteral("ab")).has_value());
}

TEST_F(BoxStoreTest, TypedValuesSurviveAReopen) {
    auto meta = store.openUntypedBox("_metaBox");
    meta.put("declared", QStringList{"x", "y"});
    meta.put("json", QVariantList{QStringLiteral("x"), QStringLiteral("y")});
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::LocalTime);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1700000000456, Qt::UTC);
    meta.put("local", local);
    meta.put("utc", utc);
    meta.put("count", 150);
    meta.put("price", 150.0);
    meta.close();

    auto again = store.openUntypedBox("_METABOX");
    EXPECT_EQ(again.get("declared")->metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(again.get("json")->metaType(), QMetaType::fromType<QVariantList>());
    EXPECT_EQ(again.getAs<QStringList>("declared"), QStringList({"x", "y"}));
    EXPECT_EQ(again.getAs<QStringList>("json"), QStringList({"x", "y"}));
    EXPECT_EQ(again.getAs<QDateTime>("local")->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(again.getAs<QDateTime>("local"), local);
    EXPECT_EQ(again.getAs<QDateTime>("utc")->timeSpec(), Qt::UTC);
    EXPECT_EQ(again.get("count")->metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(again.get("price")->metaType(), QMetaType::fromType<double>());
    EXPECT_TRUE(errorOf([&] { (void)again.getAs<QString>("count"); }).contains("not a QString"));
}

TEST_F(BoxStoreTest, OneOpenBoxPerNameSharedByEveryHandle) {
    auto first = store.openBox<kv::test::Sample>("moviesBox");
    auto second = store.openBox<kv::test::Sample>("MoviesBox");
    first.put("m", kv::test::Sample{"m", 1, 2.5, {"g"}, std::nullopt, kv::test::Shade::dim});
    EXPECT_EQ(second.get("m")->rating, 2.5);
    EXPECT_TRUE(QFileInfo::exists(path("moviesbox.box")));
    EXPECT_EQ(errorOf([&] { (void)store.openUntypedBox("moviesBox"); }),
              "The box \"moviesbox\" is already open and of type kv::test::Sample.");

    second.close();
    EXPECT_EQ(errorOf([&] { (void)first.get("m"); }), "Box has already been closed.");
    EXPECT_EQ(errorOf([&] { first.put("n", {}); }), "Box has already been closed.");
    EXPECT_FALSE(QFileInfo::exists(path("moviesbox.lock")));
    // Closed, the name is free again, for another type too.
    auto untyped = store.openUntypedBox("moviesbox");
    EXPECT_EQ(untyped.get("m")->value<kv::test::Sample>().shade, kv::test::Shade::dim);
}

// An open loads without holding up the store: another name opens meanwhile, and a second
// open of the same name waits for the first and gets its box instead of loading the file.
TEST_F(BoxStoreTest, AnOpenUnderWayIsJoinedByItsNameAndHoldsUpNoOtherName) {
    store.openUntypedBox("held").put("k", QStringLiteral("stored"));
    store.closeAll();
    faults.gate.hold("held.box");
    auto first = std::async(std::launch::async, [&] { return store.openUntypedBox("held"); });
    ASSERT_TRUE(faults.gate.waitUntilHeld());
    auto second = std::async(std::launch::async, [&] { return store.openUntypedBox("HELD"); });
    auto other = std::async(std::launch::async, [&] {
        auto box = store.openUntypedBox("other");
        box.put(1, true);
        return box.get(1);
    });
    const auto releaseOnExit = qScopeGuard([&] { faults.gate.release(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other.get(), QVariant(true));
    EXPECT_FALSE(store.isBoxOpen("held"));

    faults.gate.release();
    Box<QVariant> joined = second.get();
    Box<QVariant> opened = first.get();
    EXPECT_EQ(joined.get("k"), QVariant(QStringLiteral("stored")));
    opened.put("k2", 2);
    EXPECT_EQ(joined.get("k2"), QVariant(2));
    EXPECT_EQ(faults.gate.opens(), 1);
}

// A fresh open on another thread reads the values and statistics of the box it opens, which
// is then the store's like any other; of a box open already it reads nothing.
TEST_F(BoxStoreTest, AFreshOpenReadsWhatItOpensAndNothingOfABoxOpenAlready) {
    using kv::test::Sample;
    const auto sample = [](const char* id, qint64 count) {
        Sample made;
        made.id = QString::fromLatin1(id);
        made.count = count;
        return made;
    };
    {
        auto box = store.openBox<Sample>("fresh");
        box.put("b", sample("b", 2));
        box.put("a", sample("a", 1));
        box.put("b", sample("b", 3));
    }
    store.closeAll();
    const auto opened = std::async(std::launch::async, store.freshOpen<Sample>("Fresh")).get();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->values.size(), 2);
    EXPECT_EQ(opened->values[0].id, "a");
    EXPECT_EQ(opened->values[1].count, 3);
    EXPECT_EQ(opened->stats.liveKeys, 2);
    EXPECT_EQ(opened->stats.superseded, 1);
    EXPECT_EQ(opened->stats.generation, opened->box.stats().generation);
    EXPECT_TRUE(store.isBoxOpen("fresh"));
    store.openBox<Sample>("fresh").put("c", sample("c", 4));
    EXPECT_EQ(opened->box.size(), 3);

    EXPECT_FALSE(std::async(std::launch::async, store.freshOpen<Sample>("fresh")).get());
    EXPECT_EQ(errorOf([&] { (void)store.freshOpen<QVariant>("fresh")(); }),
              "The box \"fresh\" is already open and of type kv::test::Sample.");
}

// A failed open leaves nothing behind: an open of the name that waited for it tries again
// itself, and once the file is sound the next one succeeds.
TEST_F(BoxStoreTest, AFailedFreshOpenLeavesNothingBehindAndTheNextOpenTriesAgain) {
    const QByteArray sound = textFrame("a", "1");
    const QByteArray broken = sound + frame(textKey("b") + QByteArray(1, '\x0d'));
    const QString refusal =
        "Cannot read, unknown typeId: 13. Did you forget to register an adapter?";
    writeBox(broken);
    faults.gate.hold("damaged.box");
    auto fresh = std::async(std::launch::async, store.freshOpen<QVariant>("damaged"));
    ASSERT_TRUE(faults.gate.waitUntilHeld());
    auto waiting = std::async(std::launch::async, [&] {
        return errorOf([&] { (void)store.openUntypedBox("damaged"); });
    });
    const auto releaseOnExit = qScopeGuard([&] { faults.gate.release(); });
    faults.gate.release();
    EXPECT_EQ(errorOf([&] { (void)fresh.get(); }), refusal);
    EXPECT_EQ(waiting.get(), refusal);
    EXPECT_EQ(faults.gate.opens(), 2);
    EXPECT_FALSE(store.isBoxOpen("damaged"));
    EXPECT_FALSE(QFileInfo::exists(path("damaged.lock")));
    EXPECT_EQ(readFile(path("damaged.box")), broken);

    writeBox(sound);
    const auto retried = std::async(std::launch::async, store.freshOpen<QVariant>("damaged")).get();
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->values, QList<QVariant>{QStringLiteral("1")});
}

// A store going away waits for the opens under way and closes their boxes; a fresh open's
// job run after it is gone opens nothing.
TEST_F(BoxStoreTest, AStoreGoingAwayClosesTheBoxesStillOpeningAndLaterJobsOpenNothing) {
    auto going = std::make_unique<BoxStore>(std::make_shared<kv::test::FaultyFileSystem>(faults));
    going->init(dir.path() + "/boxes");
    const auto late = going->freshOpen<QVariant>("late");
    faults.gate.hold("opening.box");
    auto opening = std::async(std::launch::async, going->freshOpen<QVariant>("opening"));
    const auto releaseOnExit = qScopeGuard([&] { faults.gate.release(); });
    ASSERT_TRUE(faults.gate.waitUntilHeld());
    auto destroying = std::async(std::launch::async, [&] { going.reset(); });
    faults.gate.release();
    destroying.get();
    const auto opened = opening.get();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->box.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path("opening.lock")));

    EXPECT_EQ(errorOf([&] { (void)late(); }),
              "Cannot open box \"late\": the box store has been closed.");
    EXPECT_FALSE(QFileInfo::exists(path("late.box")));
}

TEST_F(BoxStoreTest, ClearTruncatesTheFile) {
    auto box = store.openUntypedBox("cleared");
    box.putAll({{"a", 1}, {"b", 2}});
    box.put("a", 3);
    box.clear();
    EXPECT_EQ(box.size(), 0);
    EXPECT_EQ(box.stats().superseded, 0);
    EXPECT_EQ(readFile(path("cleared.box")).size(), 0);
    box.put("c", 4);
    box.close();
    EXPECT_EQ(store.openUntypedBox("cleared").keys(), QList<BoxKey>{"c"});
}

TEST_F(BoxStoreTest, OpenNeedsAFolderAndASafeName) {
    BoxStore bare;
    EXPECT_TRUE(errorOf([&] { (void)bare.openUntypedBox("a"); }).contains("no folder"));
    for (const char* name : {"", "a/b", "..", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(errorOf([&] { (void)store.openUntypedBox(name); }).contains("not a valid"));
    }
}

TEST_F(BoxStoreTest, TheLockKeepsOutASecondStoreAndASecondProcess) {
    auto box = store.openUntypedBox("shared");
    box.put("k", 1);

    BoxStore other;
    other.init(dir.path() + "/boxes");
    EXPECT_THROW((void)other.openUntypedBox("shared"), kv::BoxLockedError);

    auto runHelper = [&](const QStringList& extra = {}) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(BOX_LOCK_HELPER),
                       QStringList{dir.path() + "/boxes", "shared"} + extra);
        EXPECT_TRUE(process->waitForStarted(30000));
        return process;
    };
    {
        auto helper = runHelper();
        ASSERT_TRUE(helper->waitForFinished(60000));
        EXPECT_EQ(helper->exitCode(), 3) << helper->readAll().toStdString();
    }
    box.close();
    {
        auto helper = runHelper({"hold"});
        ASSERT_TRUE(helper->waitForReadyRead(60000));
        EXPECT_EQ(helper->readLine().trimmed(), "opened 1");
        EXPECT_THROW((void)store.openUntypedBox("shared"), kv::BoxLockedError);
        helper->closeWriteChannel();  // lets it close the box and exit
        ASSERT_TRUE(helper->waitForFinished(60000));
        EXPECT_EQ(helper->exitCode(), 0);
    }
    EXPECT_EQ(store.openUntypedBox("shared").get("k"), QVariant(qint64(1)));
}
