/*
 * Pins the box format byte by byte: handwritten hex stands against what BoxWriter puts out and
 * BoxReader takes in, and the CRC-32 is held against zlib's. The Codec fixture owns a registry
 * with two adapters, and encode and decode take a snapshot of it at each call, so a test can
 * register another adapter first. An adapter's id is stored as a type byte 32 higher, which is why
 * Sample, id 7, begins with 27 hex. The last test runs the reader's decoding and checking modes
 * over the same bytes and demands one outcome.
 */
#include <gtest/gtest.h>

#include <QPoint>
#include <cmath>

#include "platform/box/adapter_registry.h"
#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"
#include "platform/box/crc32.h"
#include "tests/platform/box/box_test_support.h"

using kv::AdapterRegistry;
using kv::BoxError;
using kv::BoxKey;
using kv::BoxReader;
using kv::BoxWriter;
using kv::test::Sample;
using kv::test::Shade;

namespace {

// GoogleTest builds a new fixture for each test, so an adapter registered inside one test is gone
// in the next.
class Codec : public ::testing::Test {
protected:
    Codec() {
        registry.registerAdapter(std::make_shared<kv::test::SampleAdapter>());
        registry.registerAdapter(std::make_shared<kv::test::ShadeAdapter>());
    }

    // Returns the whole encoding, type byte first. The snapshot is held in a local so that the
    // table is there for as long as the writer works with it.
    template <typename T>
    QByteArray encode(const T& value) {
        QByteArray out;
        auto table = registry.snapshot();
        BoxWriter writer(out, *table);
        writer.write(value);
        return out;
    }

    // Reads one value from the front of the bytes. Bytes after that value are not treated as an
    // error here; their number goes to left when a pointer is given.
    QVariant decode(const QByteArray& bytes, qsizetype* left = nullptr) {
        auto table = registry.snapshot();
        BoxReader reader(bytes, *table);
        QVariant value = reader.readValue();
        if (left) *left = reader.remaining();
        return value;
    }

    // A decode that succeeds gives "no error", which equals none of the expected messages, so a
    // missing failure shows up as a plain mismatch. Exceptions other than BoxError pass through
    // and fail the test.
    QString decodeError(const QByteArray& bytes) {
        try {
            (void)decode(bytes);
        } catch (const BoxError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    AdapterRegistry registry;
};

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals only
// set the parts of a value apart.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

}  // namespace

TEST(BoxCrc, IsTheZlibChecksum) {
    // The standard check value of CRC-32, so this line would catch a wrong polynomial or bit order
    // even without zlib.
    EXPECT_EQ(kv::box::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(kv::box::crc32(""), 0u);
    // Our own folding and table code against zlib's: every length around the 16- and
    // 64-byte steps, from every alignment, over bytes of every value; and one long buffer.
    QByteArray bytes(3000, Qt::Uninitialized);
    // Since 131 is odd, i * 131 alone would run through all 256 values and then repeat; adding i /
    // 7 breaks that period, so blocks 256 bytes apart differ.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + i / 7) & 0xff);
    for (qsizetype start = 0; start < 16; ++start) {
        // Sizes go 0, 1, 2 and so on up to 70, which passes both step sizes, then 167, 264 and
        // onwards in strides of 97 to keep the run short.
        for (qsizetype size = 0; start + size <= bytes.size(); size += size < 70 ? 1 : 97) {
            const QByteArrayView piece = QByteArrayView(bytes).sliced(start, size);
            const auto zlib = quint32(
                ::crc32(0, reinterpret_cast<const Bytef*>(piece.data()), uInt(piece.size())));
            ASSERT_EQ(kv::box::crc32(piece), zlib) << start << " " << size;
        }
    }
    // The 3 MiB divide evenly by 64, so the extra 13 bytes leave a tail shorter than either step.
    QByteArray longer(3 * 1024 * 1024 + 13, Qt::Uninitialized);
    quint32 seed = 7;
    // The generator relies on unsigned wraparound. The top byte is taken because the low bits of
    // such a generator repeat after a few steps.
    for (char& byte : longer) byte = char((seed = seed * 1103515245u + 12345u) >> 24);
    EXPECT_EQ(
        kv::box::crc32(longer),
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(longer.data()), uInt(longer.size()))));
}

// Each value: its exact bytes, and what it reads back as (type kept apart: integer vs
// double, list of texts vs list of any values).
TEST_F(Codec, ValuesEncodeAsTheTableSaysAndReadBack) {
    // The value read back has its own column because it can differ in type from the one written:
    // an int of -2 returns as a qint64.
    struct Case {
        const char* name;
        QVariant value;
        QByteArray bytes;
        QVariant readsAs;
    };
    const QVariantList jsonTexts{QStringLiteral("a"), QStringLiteral("b")};
    // Numbers are little-endian: 1 is stored as the double 3ff0000000000000, so its bytes end in
    // f0 3f. Text lengths count UTF-8 bytes and not characters, so "hé" has length 3 (68, c3 a9).
    // Lists and texts have four-byte counts, while the big integer has a single length byte. The
    // enumeration's 29 hex is 41, adapter id 9 plus 32.
    const Case cases[] = {
        {"null", QVariant(), hex("00"), QVariant()},
        {"int", QVariant(qint64(1)), hex("01 000000000000f03f"), QVariant(qint64(1))},
        {"int32 becomes int", QVariant(int(-2)), hex("01 00000000000000c0"), QVariant(qint64(-2))},
        {"double", QVariant(1.5), hex("02 000000000000f83f"), QVariant(1.5)},
        {"whole double stays double", QVariant(150.0), hex("02 0000000000c06240"), QVariant(150.0)},
        {"bool", QVariant(true), hex("03 01"), QVariant(true)},
        {"text", QVariant(QStringLiteral("hé")), hex("04 03000000 68c3a9"),
         QVariant(QStringLiteral("hé"))},
        {"bytes", QVariant(QByteArray("\x01\x02")), hex("05 02000000 0102"),
         QVariant(QByteArray("\x01\x02"))},
        {"int list", QVariant::fromValue(QList<qint64>{3}), hex("06 01000000 0000000000000840"),
         QVariant::fromValue(QList<qint64>{3})},
        {"double list", QVariant::fromValue(QList<double>{0.5}),
         hex("07 01000000 000000000000e03f"), QVariant::fromValue(QList<double>{0.5})},
        {"bool list", QVariant::fromValue(QList<bool>{true, false}), hex("08 02000000 0100"),
         QVariant::fromValue(QList<bool>{true, false})},
        {"declared text list is 9", QVariant(QStringList{"a", "b"}),
         hex("09 02000000 0100000061 0100000062"), QVariant(QStringList{"a", "b"})},
        {"list from JSON is 10", QVariant(jsonTexts), hex("0a 02000000 040100000061 040100000062"),
         QVariant(jsonTexts)},
        {"list holding a null is 10", QVariant(QVariantList{QVariant(), 1.0}),
         hex("0a 02000000 00 02000000000000f03f"), QVariant(QVariantList{QVariant(), 1.0})},
        {"big integer", QVariant::fromValue(kv::BoxBigInteger{"-12"}), hex("11 03 2d3132"),
         QVariant::fromValue(kv::BoxBigInteger{"-12"})},
        {"enum", QVariant::fromValue(Shade::dim), hex("29 02"), QVariant::fromValue(Shade::dim)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(c.value);
        EXPECT_EQ(bytes.toHex(' '), c.bytes.toHex(' '));
        const QVariant back = decode(bytes);
        // The types are compared first because QVariant's equality converts between numbers: an
        // integer 150 would equal the double 150.0, and a lost type would go unseen.
        EXPECT_EQ(back.metaType(), c.readsAs.metaType());
        if (c.readsAs.metaType() == QMetaType::fromType<kv::BoxBigInteger>()) {
            EXPECT_EQ(back.value<kv::BoxBigInteger>(), c.readsAs.value<kv::BoxBigInteger>());
        } else if (c.readsAs.metaType() == QMetaType::fromType<Shade>()) {
            // The expected shade is fixed as dim, the one enumeration row in the table. A row with
            // another shade needs this branch changed as well.
            EXPECT_EQ(back.value<Shade>(), Shade::dim);
        } else {
            EXPECT_EQ(back, c.readsAs);
        }
    }
}

TEST_F(Codec, BothFormsOfAListOfTextsReadAsTexts) {
    const QVariant declared = decode(encode(QStringList{"x", "y"}));
    const QVariant fromJson =
        decode(encode(QVariantList{QStringLiteral("x"), QStringLiteral("y")}));
    // The declared list was written as type 9 and the other as type 10. boxValueAs accepts both,
    // so callers need not know which form was stored.
    EXPECT_EQ(kv::boxValueAs<QStringList>(declared), QStringList({"x", "y"}));
    EXPECT_EQ(kv::boxValueAs<QStringList>(fromJson), QStringList({"x", "y"}));
    // A list of any values holding a non-text is not a list of texts.
    EXPECT_FALSE(
        kv::boxValueAs<QStringList>(decode(encode(QVariantList{QStringLiteral("x"), 1.0}))));
}

TEST_F(Codec, MapsKeepTheirOrderAndTypedKeys) {
    kv::BoxMap map;
    // The keys go in neither sorted nor of one type, so a container that sorted them or turned
    // them into text would fail the checks below.
    map.insert(QStringLiteral("z"), 1.0);
    map.insert(qint64(2), QStringLiteral("two"));
    map.insert(QStringLiteral("a"), QVariant());
    const QByteArray bytes = encode(map);
    EXPECT_EQ(bytes.left(5).toHex(' '), hex("0b 03000000").toHex(' '));
    const auto back = decode(bytes).value<kv::BoxMap>();
    // An ASSERT, because the lines after it index three entries and must not run on a shorter map.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.entries()[0].first, QVariant(QStringLiteral("z")));
    EXPECT_EQ(back.entries()[1].first, QVariant(qint64(2)));
    EXPECT_EQ(back.entries()[2].second, QVariant());
    // A QVariantMap goes out as type 11 with text keys and reads back as one.
    const QVariantMap config{{"b", 1.5}, {"a", QStringList{"t"}}};
    EXPECT_EQ(kv::boxValueAs<QVariantMap>(decode(encode(config))), config);
}

TEST_F(Codec, ReferencesRoundTrip) {
    const kv::BoxReferenceList refs{QStringLiteral("other"), {BoxKey(5), BoxKey("k")}};
    const QByteArray bytes = encode(refs);
    // Type 0c, a four-byte count of 2, then the box name with a one-byte length: 05 and "other".
    // Each key has a tag: 00 with a four-byte integer, here 5, or 01 with a one-byte length and
    // the text, here "k".
    EXPECT_EQ(bytes.toHex(' '), hex("0c 02000000 05 6f74686572 00 05000000 01 01 6b").toHex(' '));
    const auto back = decode(bytes).value<kv::BoxReferenceList>();
    EXPECT_EQ(back.boxName, "other");
    EXPECT_EQ(back.keys, (QList<BoxKey>{BoxKey(5), BoxKey("k")}));
}

TEST_F(Codec, DateTimesKeepMillisecondsAndTheirZone) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    // Type 18 holds the milliseconds as a double and then a zone byte. 1700000000123 is
    // 18bcfe5687b hex, which as a double is 4278bcfe5687b000 and is stored in reverse byte order.
    // The final 01 means UTC.
    EXPECT_EQ(encode(utc).toHex(' '), hex("12 00b08756febc7842 01").toHex(' '));
    const QDateTime utcBack = decode(encode(utc)).toDateTime();
    EXPECT_EQ(utcBack.timeSpec(), Qt::UTC);
    EXPECT_EQ(utcBack.toMSecsSinceEpoch(), 1700000000123);

    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1700000000456, Qt::LocalTime);
    const QByteArray bytes = encode(local);
    // The zone byte comes last, and 00 means local time.
    EXPECT_EQ(bytes.back(), '\0');
    const QDateTime localBack = decode(bytes).toDateTime();
    EXPECT_EQ(localBack.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(localBack, local);

    // Type 16 is read as local time.
    const QDateTime legacy = decode(hex("10 00b08756febc7842")).toDateTime();
    EXPECT_EQ(legacy.timeSpec(), Qt::LocalTime);
    // Type 16 has no zone byte, only the eight bytes of the double. They are the same as in the
    // UTC case above, and the instant is the same too; only the time spec differs.
    EXPECT_EQ(legacy.toMSecsSinceEpoch(), 1700000000123);
}

TEST_F(Codec, IntegersAreBinary64ReadBackTruncated) {
    // 2.9 and -2.9 stored as integers truncate toward zero; NaN and huge values do not trap.
    EXPECT_EQ(decode(hex("01 3333333333330740")), QVariant(qint64(2)));
    EXPECT_EQ(decode(hex("01 33333333333307c0")), QVariant(qint64(-2)));
    // These bytes are a quiet NaN, which reads as 0.
    EXPECT_EQ(decode(hex("01 000000000000f87f")), QVariant(qint64(0)));
    // Positive infinity is clamped to the largest qint64. In C++ a plain cast of a double outside
    // the integer's range is undefined, so the reader has to handle it before converting.
    EXPECT_EQ(decode(hex("01 000000000000f07f")), QVariant(std::numeric_limits<qint64>::max()));
    // Beyond 2^53 precision is lost, as the format says.
    const qint64 big = (qint64(1) << 53) + 1;
    // 9007199254740993 lies halfway between two doubles and rounds to the even one,
    // 9007199254740992, so the value comes back one smaller.
    EXPECT_EQ(decode(encode(big)), QVariant(qint64(1) << 53));
}

TEST_F(Codec, ReadErrorsCarryTheirMessages) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // The number in the message is the raw type byte, so an unregistered adapter id 0 is reported
    // as 32.
    const QString unknown =
        QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?");
    const QString short_ = QStringLiteral("Not enough bytes available.");
    // In the UTF-8 rows the declared length is present in full, so the text check fails and not
    // the length check. For example, e2 82 starts a three-byte character, but the text's length is
    // 2 and both bytes are there.
    const QString utf8 = QStringLiteral("Invalid UTF-8 text in box data.");
    // The list count of ffffffff asks for 4294967295 numbers of eight bytes, about 32 GiB. The
    // reader must report the shortage as an ordinary BoxError.
    const Case cases[] = {
        {"type 13", hex("0d"), unknown.arg(13)},
        {"type 15", hex("0f"), unknown.arg(15)},
        {"type 19", hex("13"), unknown.arg(19)},
        {"type 31", hex("1f"), unknown.arg(31)},
        {"adapter id 0 unregistered", hex("20"), unknown.arg(32)},
        {"type 255", hex("ff"), unknown.arg(255)},
        {"empty", QByteArray(), short_},
        {"short double", hex("02 0000"), short_},
        {"text longer than the data", hex("04 05000000 6162"), short_},
        {"list count beyond the data", hex("06 ffffffff"), short_},
        {"lone continuation byte", hex("04 01000000 80"), utf8},
        {"invalid byte", hex("04 01000000 ff"), utf8},
        {"overlong zero", hex("04 02000000 c080"), utf8},
        {"encoded surrogate", hex("04 03000000 eda080"), utf8},
        {"sequence cut at the end", hex("04 02000000 e282"), utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeError(c.bytes), c.message);
    }
}

// The four bytes are ef bb bf, which is U+FEFF, and 61 for "a". Qt's usual UTF-8 conversion drops
// a leading mark, which would return the text one character shorter than it was stored.
TEST_F(Codec, TextKeepsALeadingByteOrderMark) {
    EXPECT_EQ(decode(hex("04 04000000 efbbbf61")).toString(), QStringLiteral("\uFEFFa"));
}

TEST_F(Codec, KeysEncodeAndTheirBoundsAreChecked) {
    auto table = registry.snapshot();
    // Writes a bare key, with no value around it: a tag byte, then either four bytes of integer or
    // a length byte and the text.
    auto keyBytes = [&](const BoxKey& key) {
        QByteArray out;
        BoxWriter writer(out, *table);
        writer.writeKey(key);
        return out;
    };
    EXPECT_EQ(keyBytes(BoxKey(4294967295u)).toHex(' '), hex("00 ffffffff").toHex(' '));
    EXPECT_EQ(keyBytes(BoxKey("ab")).toHex(' '), hex("01 02 6162").toHex(' '));
    // One tag byte, one length byte and 255 bytes of text make 257, the longest key that a
    // one-byte length allows.
    EXPECT_EQ(keyBytes(BoxKey(QString(255, 'k'))).size(), 257);
    EXPECT_EQ(keyBytes(BoxKey(QString(85, QChar(0x20AC)))).size(), 257);  // 85 x 3 bytes

    // The integers lie just outside 0 to 4294967295. The limit on texts counts UTF-8 bytes: 86
    // euro signs are few characters but 258 bytes. The last key is a lone surrogate, which has no
    // valid UTF-8 form.
    const BoxKey refused[] = {BoxKey(-1), BoxKey(qint64(4294967296)), BoxKey(QString(256, 'k')),
                              BoxKey(QString(86, QChar(0x20AC))), BoxKey(QString(QChar(0xD800)))};
    for (const BoxKey& key : refused) {
        // Cut to eight characters so that a failure does not print a key of 256.
        SCOPED_TRACE(key.toString().left(8).toStdString());
        EXPECT_THROW(keyBytes(key), BoxError);
    }

    // Tag 02 is neither an integer key (00) nor a text key (01).
    QByteArray bad = hex("02 00");
    BoxReader reader(bad, *table);
    try {
        (void)reader.readKey();
        FAIL() << "no error";
    } catch (const BoxError& e) {
        EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
    }
}

// Neither adapter of the fixture handles QPoint, so the writer has no way to store it and names
// the C++ type in its error.
TEST_F(Codec, UnknownTypesFailToWrite) {
    try {
        (void)encode(QVariant(QPoint(1, 2)));
        FAIL() << "no error";
    } catch (const BoxError& e) {
        EXPECT_EQ(e.message(),
                  "Cannot write, unknown type: QPoint. Did you forget to register an adapter?");
    }
    // A big integer travels as text, so the writer has to check that text: "-12" passes in the
    // table of values, "12a" does not.
    EXPECT_THROW((void)encode(kv::BoxBigInteger{"12a"}), BoxError);
}

TEST_F(Codec, AdapterRegistrationChecksTheTypeId) {
    // Takes its id at run time, so that one C++ type can try several ids against the registry.
    struct IdAdapter : kv::TypeAdapter<QPoint> {
        explicit IdAdapter(int id) : id(id) {}
        int typeId() const override { return id; }
        QPoint read(BoxReader& r) const override { return QPoint(r.readByte(), 0); }
        // Only x is stored, in one byte, so a point survives the round trip only with y at 0 and x
        // from 0 to 255.
        void write(BoxWriter& w, const QPoint& p) const override { w.writeByte(quint8(p.x())); }
        int id;
    };
    auto message = [&](int id) {
        try {
            registry.registerAdapter(std::make_shared<IdAdapter>(id));
        } catch (const BoxError& e) {
            return e.message();
        }
        return QStringLiteral("registered");
    };
    // Id 224 would need type byte 256, which does not fit in a byte; 223 gives 255, the last that
    // does.
    EXPECT_EQ(message(224), "TypeId 224 not allowed.");
    EXPECT_EQ(message(-1), "TypeId -1 not allowed.");
    EXPECT_TRUE(message(7).contains("7"));  // taken by SampleAdapter
    // Checked before the registration as well as after it, so the later true can only come from
    // the call in between.
    EXPECT_FALSE(registry.isRegistered(16));
    EXPECT_EQ(message(16), "registered");  // app id 16 is type byte 48, not the built-in 16
    EXPECT_TRUE(registry.isRegistered(16));
    // 16 plus 32 is 48, or 30 hex, followed by the single byte for x.
    EXPECT_EQ(encode(QPoint(5, 0)).toHex(' '), hex("30 05").toHex(' '));
    EXPECT_EQ(decode(hex("30 05")).toPoint(), QPoint(5, 0));
}

TEST_F(Codec, RecordsWriteEveryFieldAndReadByNumber) {
    const Sample sample{QStringLiteral("s1"), 3, 4.5, {"t"}, std::nullopt, Shade::dark};
    const QByteArray bytes = encode(sample);
    // Type id 7 + 32, six fields, the absent date-time written as null.
    EXPECT_EQ(bytes.left(2).toHex(' '), hex("27 06").toHex(' '));
    EXPECT_TRUE(bytes.contains(hex("04 00")));
    const Sample back = decode(bytes).value<Sample>();
    EXPECT_EQ(back.id, "s1");
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.rating, 4.5);
    EXPECT_EQ(back.tags, QStringList{"t"});
    EXPECT_FALSE(back.at.has_value());
    EXPECT_EQ(back.shade, Shade::dark);

    // Fields in any order, a duplicate (the last wins), an unknown number (ignored), the
    // enumeration byte out of range (its default) and a missing optional field.
    const QByteArray shuffled = hex("27 05") + hex("02 02 0000000000000040") + hex("00") +
                                kv::test::textValue("a") + hex("00") + kv::test::textValue("b") +
                                hex("63 03 01") + hex("05 29 09");
    // The five fields are number 2 with 2.0, number 0 with "a", number 0 again with "b", number 99
    // (63 hex) with true, and number 5 with shade byte 9. Number 1 is not among them, so count
    // falls back to 0.
    const Sample mixed = decode(shuffled).value<Sample>();
    EXPECT_EQ(mixed.id, "b");
    EXPECT_EQ(mixed.rating, 2.0);
    EXPECT_EQ(mixed.count, 0);
    EXPECT_EQ(mixed.shade, Shade::light);

    // A missing required field, and an integer where a double is required, fail.
    EXPECT_TRUE(decodeError(hex("27 01") + hex("02 02 0000000000000040")).contains("field 0"));
    // The eight bytes are those of 2.0, accepted above under type 02. Under type 01 they are an
    // integer, and the record does not widen it to a double.
    EXPECT_TRUE(decodeError(hex("27 02") + hex("00") + kv::test::textValue("a") +
                            hex("02 01 0000000000000040"))
                    .contains("field 2"));
}

TEST_F(Codec, NestedRecordsCarryTheirOwnTypeByte) {
    const QList<Sample> nested{Sample{QStringLiteral("n1"), 1, 1.0, {}, std::nullopt, Shade::dim}};
    const QByteArray bytes = encode(nested);
    // A list of records goes out as type 10, the list of any values. After the count of 1 comes
    // the element's own type byte, 27 hex.
    EXPECT_EQ(bytes.left(6).toHex(' '), hex("0a 01000000 27").toHex(' '));
    const auto back = kv::boxValueAs<QList<Sample>>(decode(bytes));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1);
    EXPECT_EQ(back->front().id, "n1");
    EXPECT_EQ(back->front().shade, Shade::dim);
}

namespace {

// A record around one value of any kind, so that records can be nested like lists.
struct Boxed {
    QVariant inner;
};

class BoxedAdapter : public kv::TypeAdapter<Boxed> {
public:
    // Becomes type byte 28 hex, which the handwritten levels and cases below rely on.
    int typeId() const override { return 8; }
    void write(BoxWriter& writer, const Boxed& boxed) const override {
        // Gives 28 01 00 and then the inner value: the type, a count of one field, and field
        // number 0.
        kv::RecordWriter(writer).field(0, boxed.inner);
    }
    // Takes field 0 as a plain QVariant, without asking for a type, so a Boxed can hold anything
    // the format has, another Boxed included.
    Boxed read(BoxReader& reader) const override { return Boxed{reader.readRecord().value(0)}; }
};

}  // namespace

// Reader and writer count depth alike: the frame's value is at depth 1, and each list, map
// and record puts its elements one deeper. 64 is the deepest either accepts, so whatever
// the writer stores can be read back.
TEST_F(Codec, ValuesNestAtMost64DeepOnBothSides) {
    registry.registerAdapter(std::make_shared<BoxedAdapter>());
    // The two descriptions of a level must agree: encoding wrap(v) has to give the level's bytes
    // followed by the encoding of v. The test compares one against the other.
    struct Shape {
        const char* name;
        QByteArray level;  // the bytes of one level, before the value it holds
        std::function<QVariant(const QVariant&)> wrap;
    };
    // A map level is longer because its key is itself a typed value: 04, a length of 1, and "k".
    const Shape shapes[] = {
        {"lists", hex("0a 01000000"), [](const QVariant& v) { return QVariant(QVariantList{v}); }},
        {"maps", hex("0b 01000000 04 01000000 6b"),
         [](const QVariant& v) {
             return QVariant(QVariantMap{{QStringLiteral("k"), v}});
         }},
        {"records", hex("28 01 00"),
         [](const QVariant& v) { return QVariant::fromValue(Boxed{v}); }},
    };
    const QString tooDeepToRead =
        QStringLiteral("Cannot read a value nested more than 64 levels deep.");
    const QString tooDeepToWrite =
        QStringLiteral("Cannot write a value nested more than 64 levels deep.");
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // 63 levels put the null at depth 64; one more level puts it at 65.
        QVariant value;
        for (int i = 0; i < 63; ++i) value = shape.wrap(value);
        const QByteArray deepest = shape.level.repeated(63) + hex("00");
        EXPECT_EQ(encode(value), deepest);
        EXPECT_EQ(encode(decode(deepest)), deepest);

        // One level in front of the deepest accepted bytes moves the null from depth 64 to 65. The
        // bytes are joined by hand, since the writer refuses to produce them.
        EXPECT_EQ(decodeError(shape.level + deepest), tooDeepToRead);
        QByteArray out;
        auto table = registry.snapshot();
        // One writer is kept for both writes, unlike in encode, because the second write has to
        // show that the first one's failure did not leave the depth raised. The content of out is
        // not compared.
        BoxWriter writer(out, *table);
        try {
            writer.write(shape.wrap(value));
            ADD_FAILURE() << "written";
        } catch (const BoxError& e) {
            EXPECT_EQ(e.message(), tooDeepToWrite);
        }
        // The refusal left the writer's depth as it was.
        EXPECT_NO_THROW(writer.write(value));
    }
    // An empty list at depth 64 holds nothing deeper.
    EXPECT_NO_THROW((void)decode(hex("0a 01000000").repeated(63) + hex("0a 00000000")));
}

// The open checks each value through a checking reader, which walks records instead of
// decoding them: it must accept exactly what a decode accepts, and fail with its error.
TEST_F(Codec, CheckingAgreesWithDecoding) {
    registry.registerAdapter(std::make_shared<BoxedAdapter>());
    // Reduces a run to a text, "ok" or the error's message, so that the two modes can be compared
    // directly. Each run has its own reader, starting at the first byte.
    const auto outcome = [&](const QByteArray& bytes, BoxReader::Mode mode) {
        auto table = registry.snapshot();
        try {
            BoxReader reader(bytes, *table, mode);
            if (mode == BoxReader::Mode::decode) {
                (void)reader.readValue();
            } else {
                reader.checkValue();
            }
            return QStringLiteral("ok");
        } catch (const BoxError& e) {
            return e.message();
        }
    };
    const QByteArray sample =
        encode(Sample{"s", 2, 1.5, {"a"}, QDateTime::fromMSecsSinceEpoch(5, Qt::UTC), Shade::dim});
    // Fields 0 and 2 are the two that Sample requires. The cases add to them or leave one out, so
    // a failure comes from the part that the case names.
    const QByteArray id = hex("00") + kv::test::textValue("a");
    const QByteArray rating = hex("02 02 000000000000f83f");
    // The field count is given apart from the body, so a case can claim more fields than it holds:
    // a count of 3 over two fields makes the reader run out of bytes.
    const auto record = [](int fields, const QByteArray& body) {
        return hex("27") + QByteArray(1, char(fields)) + body;
    };
    const auto boxed = [](const QByteArray& inner) { return hex("28 01 00") + inner; };
    // Sixty-three Boxed levels put the next value at depth 64. A null there is accepted, but a
    // Sample there has its own fields at 65 and is refused.
    const QString deep = QStringLiteral("Cannot read a value nested more than 64 levels deep.");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;  // a part of the outcome
    };
    // The two duplicate cases end differently. Text that is not valid UTF-8 fails while it is
    // read, even though a good field 2 follows; a well-formed double in field 0 passes, because
    // only the last value's type is judged. The two date-time cases have the same eight zero
    // bytes: type 12 hex still wants its zone byte and runs out, type 10 hex is complete.
    const Case cases[] = {
        {"a record", sample, "ok"},
        {"only its required fields", record(2, id + rating), "ok"},
        {"a required field missing", record(1, id), "field 2 is missing"},
        {"a required field null", record(2, id + hex("02 00")), "field 2 is missing"},
        {"an integer for a double", record(2, id + hex("02 01 000000000000f83f")),
         "field 2 is a qlonglong"},
        {"a double for an integer", record(3, id + rating + hex("01 02 000000000000f83f")),
         "field 1 is a double"},
        {"texts as a list of any values",
         record(3, id + rating + hex("03 0a 01000000 0401000000 62")), "ok"},
        {"a list of any values holding an integer",
         record(3, id + rating + hex("03 0a 01000000 01 000000000000f03f")),
         "field 3 is a QVariantList"},
        {"an empty list of any values", record(3, id + rating + hex("03 0a 00000000")), "ok"},
        {"a record for an enumeration", record(3, id + rating + hex("05 ") + sample),
         "field 5 is a kv::test::Sample"},
        {"an enumeration byte out of range", record(3, id + rating + hex("05 29 09")), "ok"},
        {"a bad duplicate replaced", record(3, hex("02 04 01000000 ff") + id + rating),
         "Invalid UTF-8"},
        {"a wrong type replaced", record(3, hex("00 02 000000000000f83f") + id + rating), "ok"},
        {"a date-time cut", record(3, id + rating + hex("04 12 0000000000000000")), "Not enough"},
        {"a date-time without zone", record(3, id + rating + hex("04 10 0000000000000000")), "ok"},
        {"a big integer", hex("11 02 3132"), "ok"},
        {"a big integer cut", hex("11 03 3132"), "Not enough"},
        {"an unknown type in a field", record(3, id + rating + hex("09 0d")), "unknown typeId: 13"},
        {"a count beyond the record", record(3, id + rating), "Not enough"},
        {"references with a bad key", hex("0c 01000000 01 62 02"), "Unsupported key type"},
        {"references with a text key", hex("0c 01000000 01 62 01 01 63"), "ok"},
        {"a map of records", hex("0b 01000000 0401000000 6b") + sample, "ok"},
        {"a map with a bad record", hex("0b 01000000 0401000000 6b") + record(1, id),
         "field 2 is missing"},
        {"a value read through value()", boxed(sample), "ok"},
        {"a bad record under value()", boxed(boxed(record(1, id))), "field 2 is missing"},
        {"records 64 deep", QByteArray(hex("28 01 00").repeated(63) + hex("00")), "ok"},
        {"records 65 deep", QByteArray(hex("28 01 00").repeated(64) + hex("00")), deep},
        {"a record's text 65 deep", hex("28 01 00").repeated(63) + sample, deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString decoded = outcome(c.bytes, BoxReader::Mode::decode);
        // Tests decoding against the table first. Without this, two modes that were wrong in the
        // same way would pass the comparison below.
        EXPECT_TRUE(decoded.contains(c.expected)) << decoded.toStdString();
        // Compares the whole message, so checking has to stop at the same fault as decoding and
        // word it the same way.
        EXPECT_EQ(outcome(c.bytes, BoxReader::Mode::check), decoded);
    }
}
