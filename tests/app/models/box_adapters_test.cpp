/*
 * Checks how model records are laid out in box files and what a box accepts when it is opened.
 * Round trips write through the typed boxes, reopen the store and compare the records read back,
 * while the payload tests compare stored bytes with bytes built by hand. Another group appends raw
 * frames with missing, extra or mistyped fields and expects either a default or a BoxError as the
 * box opens. The last group leaves files aside and runs a checking and a decoding reader over the
 * same damaged bytes, which must give the same outcome.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QtEndian>
#include <algorithm>

#include "app/models/identity/identity_adapters.h"
#include "app/models/posters/poster_adapters.h"
#include "platform/box/box_error.h"
#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/sample_records.h"

namespace {

using namespace kv::test;

// Round trips keep every stored field; the map forms compare them all at once (QDateTime
// equality compares instants, so the zone flags are checked on their own).
template <typename T>
void expectSameMap(const T& written, const T& read) {
    // A field that toMap leaves out is not compared here, so a test that cares about one needs its
    // own expectation.
    EXPECT_EQ(written.toMap(), read.toMap());
}

// Adds the write, reopen and read sequence that the round trip tests share.
class RecordBoxTest : public BoxFixture {
protected:
    template <typename T>
    T roundTrip(const QString& box, const QString& key, const T& value) {
        store().openBox<T>(box).put(key, value);
        // Without the reopen the read could be answered from what the put left in memory, and the
        // stored bytes would go untested.
        reopen();
        const std::optional<T> read = store().openBox<T>(box).get(key);
        EXPECT_TRUE(read.has_value());
        // A missing record has already failed the test above. The default value lets the caller go
        // on without reading an empty optional, so T needs a default constructor.
        return read.value_or(T{});
    }
};

TEST_F(RecordBoxTest, CatalogueRecordsRoundTrip) {
    Movie movie = sampleMovie();
    // The id is present during the write and reset before the comparison, so the expected record
    // is the one without it.
    movie.b2FileId = "never stored";
    const Movie readMovie = roundTrip<Movie>("moviesBox", "m1", movie);
    movie.b2FileId.reset();
    expectSameMap(movie, readMovie);
    // The two stamps differ in their zone, so a reader that gave every date-time the same zone
    // would fail one of these two lines.
    EXPECT_EQ(readMovie.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(readMovie.updatedAt->timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(readMovie.isDirty);

    const Series series = sampleSeries();
    expectSameMap(series, roundTrip<Series>("seriesBox", "s1", series));

    const Collection collection = sampleCollection();
    const Collection readCollection = roundTrip<Collection>("collectionsBox", "c1", collection);
    expectSameMap(collection, readCollection);
    // This has to be an ASSERT, because the next line indexes the second movie.
    ASSERT_EQ(readCollection.movies.size(), 2);
    EXPECT_EQ(readCollection.movies[1].fileSize, "300 MB");

    const Season season = sampleSeason("sea1", "s1", 2);
    const Season readSeason = roundTrip<Season>("seasons", "sea1", season);
    expectSameMap(season, readSeason);
    EXPECT_EQ(readSeason.updatedAt, season.updatedAt);

    Episode episode = sampleEpisode("e1", "s1", "sea1", 3);
    // An optional that is empty when written must come back empty, not as some default date.
    episode.updatedAt.reset();
    const Episode readEpisode = roundTrip<Episode>("episodes", "e1", episode);
    expectSameMap(episode, readEpisode);
    EXPECT_FALSE(readEpisode.updatedAt.has_value());

    // The assignment keeps just the base part of the movie, so this goes through the base adapter
    // and not the movie's.
    BasePosterModel base = sampleMovie("b1");
    expectSameMap(base, roundTrip<BasePosterModel>("baseBox", "b1", base));
}

// A read hands out records whose equal texts share memory: the id with its key, the lists
// of genres, a collection's posters with its movies' posters, and a record's own texts one
// block. Each stays a value of its own: a change to one, in place or on a copy, changes
// nothing else.
TEST_F(RecordBoxTest, ReadRecordsShareTheirTextsAndStayValues) {
    QList<std::pair<kv::BoxKey, Movie>> movies;
    for (int i = 0; i < 3000; ++i) {  // enough for the read to run on several threads
        // Padding to four digits gives keys such as movie-0007, so text order equals number order.
        // The comparison by index below then holds whether the box lists by key or by insertion.
        Movie movie = sampleMovie(QStringLiteral("movie-%1").arg(i, 4, 10, QChar('0')));
        movie.title = QStringLiteral("The title number %1").arg(i);
        // Odd movies get two genres and even ones get one, so records 1, 3, 5 and 7 have equal
        // lists that a read can share.
        movie.genres = i % 2 ? QStringList{"Action", "Drama"} : QStringList{"Comedy"};
        movies.append({movie.id, movie});
    }
    store().openBox<Movie>("moviesBox").putAll(movies);
    Collection collection = sampleCollection("c1");
    // The first url equals the first movie's poster and the second matches no movie, which gives
    // one pair that must share memory and one that must not.
    collection.posterUrls = {"posters/x.jpg", "posters/only-here.jpg"};
    store().openBox<Collection>("collectionsBox").put("c1", collection);
    reopen();

    const kv::Box<Movie> box = store().openBox<Movie>("moviesBox");
    const QList<kv::BoxKey> keys = box.keys();
    const QList<Movie> read = box.values();
    // The loop indexes movies and keys by the positions in read, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(read.size(), movies.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameMap(movies[i].second, read[i]);
        // isSharedWith compares the memory block behind two strings, not their characters. That is
        // why the title and the video path, which are different texts, can pass the second check:
        // both are slices of one block.
        EXPECT_TRUE(read[i].id.isSharedWith(keys[i].text()));
        EXPECT_TRUE(read[i].title.isSharedWith(read[i].videoPath));
    }
    EXPECT_TRUE(read[1].genres.isSharedWith(read[3].genres));
    const Movie one = box.get("movie-0007").value();  // a read one by one shares as well
    EXPECT_TRUE(one.title.isSharedWith(one.posterUrl));

    // The copy still shares its block and its genre list with read[5], and that list is also
    // shared with read[7]. Each append must detach first, or the changes would show up in those
    // records.
    Movie changed = read[5];
    changed.title.append(" II");
    changed.genres.append("War");
    EXPECT_EQ(changed.title, "The title number 5 II");
    EXPECT_EQ(read[5].title, "The title number 5");
    EXPECT_EQ(read[5].genres, (QStringList{"Action", "Drama"}));
    EXPECT_EQ(read[7].genres, (QStringList{"Action", "Drama"}));

    // The last holder of a block writes into it: the texts that shared it are gone by then.
    Movie sole = box.get("movie-0009").value();
    // Each assignment drops one hold on the record's text block, until the title is the only text
    // of this record left in it. The id is not in the list because it shares with its key instead.
    for (QString* other : {&sole.clipUrl, &sole.uploaderId, &sole.djName, &sole.posterUrl,
                           &sole.videoPath, &sole.duration, &sole.fileSize})
        *other = QString();
    // The box's key still holds this text, so the append must move to a copy. Writing in place
    // would rename the key.
    sole.id.append("-renamed");
    sole.title.append(" and more");
    EXPECT_EQ(sole.id, "movie-0009-renamed");
    EXPECT_EQ(sole.title, "The title number 9 and more");
    // Fresh reads show that neither append reached the memory the box reads from.
    EXPECT_EQ(box.get("movie-0009")->title, "The title number 9");
    EXPECT_EQ(box.get("movie-0009")->id, "movie-0009");

    const Collection readCollection =
        store().openBox<Collection>("collectionsBox").get("c1").value();
    expectSameMap(collection, readCollection);
    EXPECT_TRUE(readCollection.posterUrls[0].isSharedWith(readCollection.movies[0].posterUrl));
    EXPECT_FALSE(readCollection.posterUrls[1].isSharedWith(readCollection.movies[0].posterUrl));
}

TEST_F(RecordBoxTest, UserRecordsRoundTripWithTheirDirtyFlag) {
    // Dirty and clean records are both covered: copyWith makes the user and the metadata dirty,
    // and the purchase is stored as it comes. A reader that returned a fixed flag would fail one
    // of them.
    const Users user = sampleUser().copyWith(true);
    const Users readUser = roundTrip<Users>("userBox", "currentUser", user);
    expectSameMap(user, readUser);
    EXPECT_EQ(readUser.uid, "u1");
    EXPECT_TRUE(readUser.isDirty);

    const MediaMetadata metadata = sampleMetadata().copyWith();
    const MediaMetadata readMetadata =
        roundTrip<MediaMetadata>("userMediaMetadataBox", metadata.id, metadata);
    expectSameMap(metadata, readMetadata);
    EXPECT_EQ(readMetadata.id, metadata.id);
    EXPECT_TRUE(readMetadata.isDirty);

    const Purchases clean = samplePurchase();
    const Purchases readPurchase = roundTrip<Purchases>("userPurchasesBox", "c1", clean);
    expectSameMap(clean, readPurchase);
    EXPECT_EQ(readPurchase.purchaseStatus, PurchaseStatus::complete);
    EXPECT_FALSE(readPurchase.isDirty);
}

// The first bytes of each payload: type byte (type id + 32), field count, first field.
TEST_F(RecordBoxTest, PayloadHeads) {
    // One row of expectations. Its put writes a single record into the row's own box, so the first
    // frame found there belongs to that row. A firstField of -1 means the payload has no third
    // byte to look at.
    struct Head {
        const char* box;
        std::function<void()> put;
        int typeByte, count, firstField;
    };
    // The base record has 18 fields, numbered 0 to 17. The types built on it add their own from 18
    // up and write those first, so a movie has type byte 1 + 32 = 33, a count of 18 + 5 = 23 and
    // 18 as its first field number.
    const Head heads[] = {
        {"b", [&] { store().openBox<BasePosterModel>("b").put("k", sampleMovie()); }, 32, 18, 0},
        {"m", [&] { store().openBox<Movie>("m").put("k", sampleMovie()); }, 33, 23, 18},
        {"s", [&] { store().openBox<Series>("s").put("k", sampleSeries()); }, 34, 21, 18},
        {"c", [&] { store().openBox<Collection>("c").put("k", sampleCollection()); }, 35, 22, 18},
        {"sea", [&] { store().openBox<Season>("sea").put("k", sampleSeason("a", "b", 1)); }, 36, 10,
         0},
        {"e", [&] { store().openBox<Episode>("e").put("k", sampleEpisode("a", "b", "c", 1)); }, 37,
         12, 0},
        {"cm",
         [&] { store().openBox<CollectionMovie>("cm").put("k", sampleCollection().movies[0]); }, 38,
         8, 0},
        {"u", [&] { store().openBox<Users>("u").put("k", sampleUser()); }, 52, 14, 0},
        {"mm", [&] { store().openBox<MediaMetadata>("mm").put("k", sampleMetadata()); }, 54, 11, 0},
        {"p", [&] { store().openBox<Purchases>("p").put("k", samplePurchase()); }, 56, 9, 0},
        {"en", [&] { store().openUntypedBox("en").put("k", QVariant::fromValue(UserRole::owner)); },
         19 + 32, 3, -1},
    };
    for (const Head& head : heads) {
        SCOPED_TRACE(head.box);
        head.put();
        const QByteArray value = firstFrameValue(head.box);
        ASSERT_GE(value.size(), 2);
        EXPECT_EQ(quint8(value[0]), head.typeByte);
        EXPECT_EQ(quint8(value[1]), head.count);  // for the enumeration: its index byte
        // An enumeration payload is just the type byte and the index, so reading value[2] for it
        // would run past the end.
        if (head.firstField >= 0) {
            EXPECT_EQ(quint8(value[2]), head.firstField);
        }
    }
}

// Builds the expected bytes of a payload by hand, from the format's rules.
class Bytes {
public:
    // Keeps the low eight bits. Like the other appending methods it returns the builder itself, so
    // a payload can be written as one chain.
    Bytes& u8(int byte) {
        data_.append(char(byte));
        return *this;
    }
    // Tag 4, the length as four little-endian bytes, then the text without a terminator. The
    // length counts UTF-8 bytes, not characters: "sea1" becomes 04 04 00 00 00 73 65 61 31.
    Bytes& text(const char* utf8) {
        u8(4);
        u32(quint32(qstrlen(utf8)));
        data_.append(utf8);
        return *this;
    }
    // Integers are stored as doubles behind tag 1, so 2 becomes 01 00 00 00 00 00 00 00 40.
    Bytes& integer(double value) { return u8(1).f64(value); }
    // The adapter's type id plus 32, then the index: enumeration(32, 1) gives 40 01 in hex.
    Bytes& enumeration(int typeId, int index) { return u8(typeId + 32).u8(index); }
    // Ten bytes: tag 18, the milliseconds since the epoch as a double, and a flag that is 1 for
    // UTC and 0 for any other zone.
    Bytes& dateTime(const QDateTime& when) {
        return u8(18).f64(double(when.toMSecsSinceEpoch())).u8(when.timeSpec() == Qt::UTC);
    }
    [[nodiscard]] const QByteArray& data() const { return data_; }

private:
    // The conversion fixes the byte order, so the expected bytes are the same on a big-endian
    // host.
    Bytes& u32(quint32 value) {
        char raw[4];
        qToLittleEndian(value, raw);
        data_.append(raw, 4);
        return *this;
    }
    Bytes& f64(double value) {
        char raw[8];
        qToLittleEndian(value, raw);
        data_.append(raw, 8);
        return *this;
    }
    QByteArray data_;
};

TEST_F(RecordBoxTest, SeasonPayloadBytes) {
    Season season = sampleSeason("sea1", "s1", 2);
    // With no update time the last field becomes a lone null byte, the final 9, 0 pair of the
    // expected bytes.
    season.updatedAt.reset();
    store().openBox<Season>("seasons").put("sea1", season);
    // The head is 4 + 32 = 36 and the field count 10, then each field follows as its number and
    // its typed value. The result is copied into a QByteArray because data() refers into a
    // temporary builder that is gone after this statement.
    const QByteArray expected = Bytes()
                                    .u8(36)
                                    .u8(10)
                                    .u8(0)
                                    .text("sea1")
                                    .u8(1)
                                    .integer(2)
                                    .u8(2)
                                    .integer(8)
                                    .u8(3)
                                    .integer(50)
                                    .u8(4)
                                    .integer(3)
                                    .u8(5)
                                    .text("s1")
                                    .u8(6)
                                    .text("Show s1")
                                    .u8(7)
                                    .enumeration(32, 1)
                                    .u8(8)
                                    .dateTime(*season.createdAt)
                                    .u8(9)
                                    .u8(0)
                                    .data();
    // Hex text makes a mismatch readable as single bytes in the failure output.
    EXPECT_EQ(firstFrameValue("seasons").toHex(' '), expected.toHex(' '));

    // The dirty flag rides in one extra field after the last numbered one.
    store().openBox<Purchases>("p").put("c1", samplePurchase().copyWith(true));
    const QByteArray purchase = firstFrameValue("p");
    // Purchases use the numbers 0 to 7, so the flag is field 8: the number, the bool tag 3 and the
    // value 1.
    EXPECT_EQ(purchase.right(3).toHex(), Bytes().u8(8).u8(3).u8(1).data().toHex());
}

// Stored records the app's own writers never produce: older files, other writers.
class StoredFieldsTest : public BoxFixture {
protected:
    using Fields = std::function<void(kv::RecordWriter&)>;
    // Writes a record past its adapter: the type byte by hand, then exactly the fields the
    // callback adds, in that order. This is how a field can be missing, repeated, unknown or of
    // the wrong type. Tests reopen the store before reading, so that the open meets the appended
    // frame.
    void storeRaw(const QString& box, const QString& key, int typeId, const Fields& fields) {
        appendRawFrame(box, key, [&](kv::BoxWriter& writer) {
            writer.writeByte(quint8(typeId + 32));
            kv::RecordWriter record(writer);
            fields(record);
        });
    }
    // A complete series record in the order a series is stored, its own fields 18 to 20 ahead of
    // the base fields 0 to 17. Passing false leaves out field 20, the seasons count.
    static void seriesFields(kv::RecordWriter& r, bool withSeasonsCount) {
        r.field(18, QString("dj")).field(19, QString("p"));
        if (withSeasonsCount) r.field(20, qint64(4));
        r.field(0, QString("s1"))
            .field(1, PosterCategory::series)
            .field(2, QString("t"))
            .field(3, PosterStatus::Public)
            .field(4, QString())
            .field(5, ContentRating::pg)
            .field(6, VideoQuality::hd_720p)
            .field(7, QString())
            .field(8, QStringList{})
            .field(9, qint64(0))
            .field(10, qint64(0))
            .field(11, qint64(0))
            .field(12, qint64(0))
            .field(13, 0.0)
            .field(14, false)
            .field(15, false)
            .field(16, QDateTime::currentDateTime())
            .field(17, nullptr);
    }
};

TEST_F(StoredFieldsTest, UnknownFieldsAreSkippedAndMissingRequiredOnesFail) {
    storeRaw("seriesBox", "s1", SeriesAdapter::kTypeId, [](kv::RecordWriter& r) {
        seriesFields(r, true);
        // Each field is a number followed by a value that carries its own type, so a reader can
        // step over number 30 without knowing it.
        r.field(30, QString("from a newer writer"));
    });
    reopen();
    const std::optional<Series> series = store().openBox<Series>("seriesBox").get("s1");
    ASSERT_TRUE(series.has_value());
    EXPECT_EQ(series->seasonsCount, 4);
    EXPECT_EQ(series->contentRating, ContentRating::pg);

    // The incomplete record gets a box of its own, because one bad record makes the whole box fail
    // to open.
    storeRaw("brokenSeries", "s1", SeriesAdapter::kTypeId,
             [](kv::RecordWriter& r) { seriesFields(r, false); });
    reopen();
    // The error comes from opening the box, before any get.
    EXPECT_THROW((void)store().openBox<Series>("brokenSeries"), kv::BoxError);
}

TEST_F(StoredFieldsTest, RatingMustBeADouble) {
    storeRaw("intRating", "b", BasePosterModelAdapter::kTypeId, [](kv::RecordWriter& r) {
        seriesFields(r, true);
        // Field 13 is already in the record as the double 0.0. If the first occurrence counted,
        // the open would succeed, so the throw shows both that the integer replaced it and that an
        // integer is refused as a rating. The series fields 18 to 20 are unknown to the base
        // adapter and are skipped.
        r.field(13, qint64(4));  // a later duplicate wins
    });
    reopen();
    EXPECT_THROW((void)store().openBox<BasePosterModel>("intRating"), kv::BoxError);
}

TEST_F(StoredFieldsTest, UnknownEnumerationBytesAndOlderUserRecords) {
    // These three frames carry an index that matches no enumerator of their type. Reading one
    // gives that enumeration's fallback instead of an error: type id 34 with index 12 comes back
    // as low_144p.
    appendRawFrame("enums", "q", [](kv::BoxWriter& w) {
        w.writeByte(34 + 32);
        w.writeByte(12);
    });
    appendRawFrame("enums", "s", [](kv::BoxWriter& w) {
        w.writeByte(23 + 32);
        w.writeByte(9);
    });
    appendRawFrame("enums", "p", [](kv::BoxWriter& w) {
        w.writeByte(32 + 32);
        w.writeByte(6);
    });
    // A user record written before the dirty flag was stored, without its premium expiry.
    storeRaw("userBox", "currentUser", UsersAdapter::kTypeId, [](kv::RecordWriter& r) {
        // Twelve of a user's fourteen fields are written. Without number 5 the premium expiry
        // reads as empty, and without number 13 the dirty flag reads as false.
        r.field(0, QString("u1"))
            .field(1, QString("a@b.co"))
            .field(2, QString())
            .field(3, QString("Ann"))
            .field(4, false)
            .field(6, UserRole::admin)
            .field(7, nullptr)
            .field(8, false)
            .field(9, true)
            .field(10, QDateTime::currentDateTime())
            .field(11, nullptr)
            .field(12, nullptr);
    });
    storeRaw("noCreatedAt", "currentUser", UsersAdapter::kTypeId, [](kv::RecordWriter& r) {
        // Fields 7, 10, 11 and 12 are absent. In the record above 10 held a date and the other
        // three were null.
        r.field(0, QString("u1"))
            .field(1, QString("a@b.co"))
            .field(2, QString())
            .field(3, QString("Ann"))
            .field(4, false)
            .field(6, UserRole::admin)
            .field(8, false)
            .field(9, true);
    });
    reopen();
    kv::Box<QVariant> enums = store().openUntypedBox("enums");
    EXPECT_EQ(enums.getAs<VideoQuality>("q"), VideoQuality::low_144p);
    EXPECT_EQ(enums.getAs<PurchaseStatus>("s"), PurchaseStatus::pending);
    EXPECT_EQ(enums.getAs<PosterStatus>("p"), PosterStatus::Public);

    const std::optional<Users> user = store().openBox<Users>("userBox").get("currentUser");
    ASSERT_TRUE(user.has_value());
    EXPECT_FALSE(user->premiumExpiry.has_value());
    EXPECT_FALSE(user->isDirty);
    EXPECT_EQ(user->role, UserRole::admin);
    // A missing creation time has no default, unlike the missing expiry and dirty flag.
    EXPECT_THROW((void)store().openBox<Users>("noCreatedAt"), kv::BoxError);
}

// The open checks every stored value through a checking reader, whose records are walked
// rather than decoded. Over each record adapter's payload and every change of one field
// (dropped, or replaced by a value of another type, a damaged value or a nested record),
// and every cut of it, the check accepts what a decode accepts and fails with its error.
class CheckAgreesTest : public BoxFixture {
protected:
    // "ok", or the error of reading `value` in `mode` as a read and as the open do.
    QString outcome(const QByteArray& value, kv::BoxReader::Mode mode) {
        // Success and failure both become text, so the two modes can be compared by message and
        // not merely by whether they failed. Exceptions other than BoxError are not caught and
        // fail the test.
        try {
            kv::BoxReader reader(value, *table_, mode);
            if (mode == kv::BoxReader::Mode::decode) {
                (void)reader.readValue();
            } else {
                reader.checkValue();
            }
            return QStringLiteral("ok");
        } catch (const kv::BoxError& e) {
            return e.message();
        }
    }
    template <typename T>
    QByteArray encode(const T& value) {
        // Produces the bytes of a value without any box file. T selects the adapter, so
        // encode<BasePosterModel> applied to a movie writes a base record.
        QByteArray out;
        kv::BoxWriter writer(out, *table_);
        writer.write(value);
        return out;
    }
    // Each field of a record value as its bytes (number, then typed value).
    QList<QByteArray> fieldsOf(const QByteArray& value) {
        // The reader serves to find where each field ends, since the lengths depend on the types.
        // The type byte and the count have to be consumed first, in that order.
        kv::BoxReader reader(value, *table_);
        (void)reader.readByte();
        QList<QByteArray> fields;
        for (int i = 0, count = reader.readByte(); i < count; ++i) {
            // The position is taken before the number is read, so the slice below includes the
            // number.
            const qsizetype start = reader.position();
            (void)reader.readByte();
            (void)reader.readValue();
            fields.append(value.mid(start, reader.position() - start));
        }
        return fields;
    }
    // Writes the count anew from the list. A season with one of its ten fields dropped says 9;
    // with the old count of 10 the reader would run out of bytes before it reached the rule about
    // missing fields.
    static QByteArray recordOf(char typeByte, const QList<QByteArray>& fields) {
        QByteArray out(1, typeByte);
        out.append(char(fields.size()));
        for (const QByteArray& field : fields) out.append(field);
        return out;
    }
    // Every variant of `value` the test reads; each one's check must agree with its decode.
    QList<QByteArray> variantsOf(const QByteArray& value) {
        const QByteArray movie = encode(sampleCollection().movies[0]);
        // Each entry is a type byte with its content, and fromHex skips the spaces. The doubles
        // are little-endian: 00 00 00 00 00 00 f0 3f is 1, and f0 41 at the end makes it
        // 4294967296, one more than 32 bits can hold.
        const QByteArray standIns[] = {
            QByteArray::fromHex("00"),                         // null
            QByteArray::fromHex("0401000000 78"),              // text
            QByteArray::fromHex("01 000000000000f03f"),        // integer
            QByteArray::fromHex("01 000000000000f041"),        // integer beyond 32 bits
            QByteArray::fromHex("02 000000000000f83f"),        // double
            QByteArray::fromHex("03 01"),                      // bool
            QByteArray::fromHex("09 01000000 01000000 78"),    // list of texts
            QByteArray::fromHex("0a 01000000 0401000000 78"),  // list of any: a text
            QByteArray::fromHex("0a 02000000 04 01000000 78 01 000000000000f03f"),  // mixed
            QByteArray::fromHex("0a 00000000"),                   // empty list of any
            QByteArray::fromHex("0a 01000000") + movie,           // list of a nested record
            movie,                                                // a nested record
            QByteArray::fromHex("12 0000000000000000 01"),        // date-time
            QByteArray::fromHex("10 0000000000000000"),           // date-time without zone
            QByteArray::fromHex("40 01"),                         // an enumeration byte
            QByteArray::fromHex("0b 01000000 0401000000 6b 00"),  // map
            QByteArray::fromHex("0401000000 ff"),                 // invalid UTF-8
            QByteArray::fromHex("0d"),                            // unknown type
            QByteArray::fromHex("12 00000000"),                   // cut date-time
        };
        // The untouched value comes first. A record with n fields then adds n times 21 variants
        // (one dropped, 19 replaced, one doubled) and one for each shorter length, so a season of
        // ten fields gives 211 plus its size in bytes.
        QList<QByteArray> variants{value};
        const QList<QByteArray> fields = fieldsOf(value);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QList<QByteArray> dropped = fields;
            dropped.removeAt(i);
            variants.append(recordOf(value[0], dropped));
            for (const QByteArray& standIn : standIns) {
                QList<QByteArray> replaced = fields;
                // The first byte is the field's number and stays; just the typed value behind it
                // is exchanged.
                replaced[i] = fields[i].left(1) + standIn;
                variants.append(recordOf(value[0], replaced));
            }
            QList<QByteArray> doubled = fields;  // the last duplicate wins
            doubled.append(fields[i].left(1) + standIns[1]);
            variants.append(recordOf(value[0], doubled));
        }
        // The cuts run from no bytes at all to one byte short of the whole value.
        for (qsizetype size = 0; size < value.size(); ++size) variants.append(value.left(size));
        return variants;
    }

    // Members are initialised after the BoxFixture base, so store() can be used here. Encoding and
    // both kinds of reading share this one snapshot, so a difference between outcomes cannot come
    // from different adapters.
    std::shared_ptr<const kv::AdapterTable> table_ = store().adapters()->snapshot();
};

TEST_F(CheckAgreesTest, OnEveryRecordAdapterAndDamagedVariantsOfIt) {
    Collection withMovies = sampleCollection();
    const struct {
        const char* name;
        QByteArray value;
    } records[] = {
        {"base", encode<BasePosterModel>(sampleMovie())},
        {"movie", encode(sampleMovie())},
        {"series", encode(sampleSeries())},
        {"collection", encode(withMovies)},
        {"season", encode(sampleSeason("sea1", "s1", 2))},
        {"episode", encode(sampleEpisode("e1", "s1", "sea1", 3))},
        {"collection movie", encode(withMovies.movies[0])},
        {"user", encode(sampleUser())},
        {"metadata", encode(sampleMetadata())},
        {"purchase", encode(samplePurchase())},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        // An undamaged record must pass on its own account. The comparison below would also hold
        // if both modes refused it.
        EXPECT_EQ(outcome(record.value, kv::BoxReader::Mode::check), "ok");
        // Holds the distinct outcomes, "ok" among them, to show afterwards which rules the
        // variants reached.
        QSet<QString> errors;
        for (const QByteArray& variant : variantsOf(record.value)) {
            const QString decoded = outcome(variant, kv::BoxReader::Mode::decode);
            // The first disagreement ends the test and prints the variant's bytes, enough to
            // repeat the case.
            ASSERT_EQ(outcome(variant, kv::BoxReader::Mode::check).toStdString(),
                      decoded.toStdString())
                << variant.toHex(' ').toStdString();
            errors.insert(decoded);
        }
        // The variants reach the field rules as well as the byte rules.
        EXPECT_TRUE(errors.contains("ok"));
        EXPECT_TRUE(errors.contains("Not enough bytes available."));
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [](const QString& e) { return e.contains("is missing or null"); }));
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [](const QString& e) { return e.contains("; expected a"); }));
    }
}

}  // namespace
