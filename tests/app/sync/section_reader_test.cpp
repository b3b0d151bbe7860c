// The section read in runs side by side against the read of the whole file: the same frames
// for a generated catalogue, and the same error, word for word, for a broken file, whether
// the file is there whole or still arriving.

#include "app/services/section_reader.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <QFile>
#include <stdexcept>
#include <thread>

#include "app/services/byte_feed.h"
#include "app/services/gzip_reader.h"
#include "tests/app/sync/sync_fixture.h"

using kv::test::gzip;

namespace {

// The inflate limit passed to the reads here: 64 MiB, or 67,108,864 bytes. The case past the limit
// pads valid JSON with this many spaces, so the text exceeds it by the length of the JSON itself.
constexpr qsizetype kLimit = qsizetype(64) << 20;

// Joins the pieces of the batches in order, so that two results compare by their bytes alone,
// however each was divided into batches and pieces.
QByteArray bytesOf(const std::vector<kv::box::FrameBatch>& batches) {
    QByteArray out;
    for (const kv::box::FrameBatch& batch : batches)
        for (const QByteArrayView piece : batch.pieces()) out.append(piece);
    return out;
}

// The reference bytes: puts the records, in list order and keyed by id, into one single batch. A
// read in runs has to give the same bytes over its several batches.
template <typename Record>
QByteArray encoded(const QList<Record>& records,
                   const std::shared_ptr<const kv::AdapterTable>& adapters) {
    std::vector<kv::box::FrameBatch> batches;
    batches.emplace_back(adapters);
    for (const Record& record : records) batches.back().addPut(kv::BoxKey(record.id), record);
    return bytesOf(batches);
}

// A feed that `bytes` arrive on in pieces of `size`, from another thread, as a download's do.
class Arriving {
public:
    // The feeder thread starts inside the initializer list and works on its own copies of the
    // arguments. The last piece may be short: 10,000 bytes in pieces of 4096 arrive as 4096, 4096
    // and 1808. With no bytes the loop is skipped and the feed fails or finishes straight away.
    Arriving(QByteArray bytes, qsizetype size, bool failAtEnd = false)
        : feed_(std::make_shared<ByteFeed>()), feeder_([this, bytes, size, failAtEnd] {
              for (qsizetype at = 0; at < bytes.size(); at += size) {
                  feed_->append(bytes.mid(at, size));
                  // Yields after pieces 0, 16, 32 and so on, to give the reading thread a chance
                  // to run while the rest is still to come.
                  if ((at / size) % 16 == 0) std::this_thread::yield();
              }
              if (failAtEnd) {
                  feed_->fail();
              } else {
                  feed_->finish();
              }
          }) {}
    // The thread reaches the feed through this object, so it must end before the members go.
    // Destroying a std::thread that is still joinable would also terminate the process. A read
    // that throws early therefore still waits here until the feeder has appended everything.
    ~Arriving() { feeder_.join(); }
    const std::shared_ptr<ByteFeed>& feed() const { return feed_; }

private:
    // Must stay declared before the thread: members are built in declaration order, and the thread
    // uses the feed as soon as it starts.
    std::shared_ptr<ByteFeed> feed_;
    std::thread feeder_;
};

// What each read throws, or "" when it reads.
QString errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

class SectionReader : public kv::test::SyncFixture {
protected:
    QByteArray libraryFile(const QString& name) {
        QFile file(libraryDir + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Opens a box just to reach the adapter table, which the reference encoding and the reads in
    // runs then share.
    std::shared_ptr<const kv::AdapterTable> adapters() {
        return store().openBox<Movie>(QStringLiteral("anyBox")).adapters();
    }
    // The reference read, over the complete file with a parser of its own. Its records feed
    // encoded(), and for a broken file the text of its exception is what the other reads must
    // repeat.
    SectionRecords whole(const QString& section, const QByteArray& file) {
        simdjson::dom::parser parser;
        return readSectionRecords(section, file, kLimit, parser);
    }
};

TEST_F(SectionReader, RunsGiveTheFramesOfTheWholeRead) {
    seed(900, 300, 120);  // several runs in each file
    const auto table = adapters();
    for (const QString section : {"movies", "series", "collections"}) {
        SCOPED_TRACE(section.toStdString());
        const QByteArray file = libraryFile(section + ".json.gz");
        const SectionRecords records = whole(section, file);
        const SectionFrames frames = readSectionFrames(section, file, kLimit, table);
        // More than one batch shows that the file really was divided; with one, the comparison
        // below would say nothing about joining runs.
        EXPECT_GT(frames.batches.size(), 1u);
        EXPECT_EQ(frames.count, records.count);
        EXPECT_EQ(frames.ids, records.ids);
        const QByteArray expected = section == u"movies"   ? encoded(records.movies, table)
                                    : section == u"series" ? encoded(records.series, table)
                                                           : encoded(records.collections, table);
        EXPECT_EQ(bytesOf(frames.batches), expected);

        // Twice more with buffers shared, as the sections of a sync share them: the second
        // read fills the pieces and texts the first gave back.
        const std::shared_ptr<SectionReadBuffers> shared = makeSectionReadBuffers();
        // The result of a pass is destroyed when the pass ends, before the next read starts, so
        // the second pass finds returned buffers to fill.
        for (int pass = 0; pass < 2; ++pass) {
            const SectionFrames again = readSectionFrames(section, file, kLimit, table, shared);
            EXPECT_EQ(again.ids, records.ids);
            EXPECT_EQ(bytesOf(again.batches), expected) << pass;
        }

        // The same file as it arrives, in pieces smaller and larger than a run.
        for (const qsizetype piece : {qsizetype(1000), qsizetype(300'000)}) {
            // Both sizes count gzip bytes, since the feed carries the compressed file. Each size
            // gets a new feed, as the feeder finishes the one it was given.
            Arriving arriving(file, piece);
            const SectionFrames fed = readSectionFrames(section, arriving.feed(), kLimit, table);
            EXPECT_EQ(fed.ids, records.ids);
            EXPECT_EQ(bytesOf(fed.batches), expected) << piece;
        }
    }
}

// Values off the generator's beaten track (absent, null, other kinds and forms, texts that
// are not plain ASCII, repeated keys) give the frames their records give, byte for byte.
TEST_F(SectionReader, UnusualValuesGiveTheFramesOfTheirRecords) {
    // An ordinary createdAt for the records whose unusual part is another field; m1 to m4 spell
    // out forms of their own, such as a bare date or an offset of +03:00.
    const QByteArray date = R"("createdAt":"2024-05-01T10:20:30Z")";
    const QList<std::pair<QString, QByteArray>> files{
        {"movies", R"([
            {"id":"m1","createdAt":"2024-05-01"},
            {"id":"m2","title":null,"genres":null,"price":null,"rating":null,"isPopular":null,
             "category":null,"updatedAt":null,"b2FileId":null,"isDirty":null,
             "createdAt":"2024-05-01T10:20:30+03:00"},
            {"id":"m3","rating":"4.5","createdAt":"20240501 102030","updatedAt":20240501,
             "category":"series","status":"nope","quality":7,"contentRating":"r18",
             "likes":18446744073709551615,"genres":[],"isDirty":true},
            {"id":"m4 \u00fcn\u00efc\u00f8d\u00e9","title":"\u00dcn\u00efcode \u2014 \u65e5\u672c",
             "djName":"a\"b\\c\n\u0000d","duration":"\uabcd\ue000","rating":3,
             "createdAt":"2024-05-01T10:20:30.123456Z","updatedAt":"not a date",
             "genres":["Drama","\u03a9mega"],"extra":{"a":[1,{"b":"]"}]}},
            {"id":"m4b","title":"\ud83d\ude00","posterUrl":"\ufeffbom","videoPath":"\uffff",)" +
                       date + R"(},
            {"id":"m5","title":"first","title":"second","price":5,"price":"x",
             "ti\u0074le":"third",)" +
                       date + R"(},
            {"id":"m6","rating":1e300,"price":-9007199254740993,"views":0,"updatedAt":true,
             "isTrending":false,"rating":"ignored",)" +
                       date + R"(},
            {"id":"m7","rating":true,"updatedAt":1.5,"fileSize":"","status":"premium",)" +
                       date + R"(}
        ])"},
        {"series", R"([
            {"id":"s1","seasonsCount":2.7,)" +
                       date + R"(},
            {"id":"s2","seasonsCount":3,"b2PosterId":null,"b2ClipId":"c",)" +
                       date + R"(},
            {"id":"s3","seasonsCount":-1,"djName":"x","quality":"max_8k_4320p",)" +
                       date + R"(}
        ])"},
        {"collections", R"([
            {"id":"c1",)" + date +
                            R"(},
            {"id":"c2","movies":[{"movieId":"a","price":2.5,"status":"premium"},{}],)" +
                            date + R"(},
            {"id":"c3","collectionCount":9,"movies":null,"djNames":["A","B"],"posterUrls":[],)" +
                            date + R"(},
            {"id":"c4","movies":[{"movieId":"x","movieName":"Y","posterUrl":"p","price":10,
             "status":"private","videoPath":"v","fileSize":"1 MB","duration":"01:00",
             "b2FileId":"b","price":"again"}],"posterUrls":["p","p"],)" +
                            date + R"(}
        ])"},
    };
    const auto table = adapters();
    for (const auto& [section, json] : files) {
        SCOPED_TRACE(section.toStdString());
        const QByteArray file = gzip(json);
        const SectionRecords records = whole(section, file);
        // Guards against comparing two empty results. The smallest list, series, has three
        // records, so more than two must hold for each section.
        ASSERT_GT(records.count, 2);
        const SectionFrames frames = readSectionFrames(section, file, kLimit, table);
        EXPECT_EQ(frames.ids, records.ids);
        EXPECT_EQ(bytesOf(frames.batches), section == u"movies" ? encoded(records.movies, table)
                                           : section == u"series"
                                               ? encoded(records.series, table)
                                               : encoded(records.collections, table));
    }
}

// A download that breaks off ends its read with an error; it never waits for more.
TEST_F(SectionReader, AFeedThatFailsEndsTheRead) {
    seed(900, 1, 1);
    const QByteArray file = libraryFile(QStringLiteral("movies.json.gz"));
    const auto table = adapters();
    // Nothing, half the file, then all of it. The last case shows that a failed feed is an error
    // even when every byte had arrived, and the half shows that the failure is reported rather
    // than a gzip cut short.
    for (const qsizetype sent : {qsizetype(0), file.size() / 2, file.size()}) {
        SCOPED_TRACE(sent);
        Arriving arriving(file.left(sent), 4096, true);
        EXPECT_EQ(errorOf([&] {
                      (void)readSectionFrames(QStringLiteral("movies"), arriving.feed(), kLimit,
                                              table);
                  }),
                  QStringLiteral("the download did not complete"));
    }
}

// Each body is read three ways: whole, in runs from the bytes, and in runs from a feed. The whole
// read supplies the expected text, so no message is spelled out here and a changed wording needs
// no change to this test.
TEST_F(SectionReader, ABrokenFileFailsWithTheWholeReadsError) {
    seed(900, 1, 1);
    const QByteArray json = gunzip(libraryFile(QStringLiteral("movies.json.gz")));
    // The brace that closes the last record. Cutting there and adding ",}]" leaves that record
    // with a stray comma, after all the others have read well.
    const qsizetype last = json.lastIndexOf('}');
    // The search finds a "},{" in the second half, and adding 2 steps over "},": a match at 5000
    // gives 5002, the opening brace of a record. Inserting at middle puts a new element before
    // that record; at middle + 1, a new first key inside it.
    const qsizetype middle = json.indexOf("},{", json.size() / 2) + 2;
    QByteArray noRecord = json;
    noRecord.insert(middle, "7,");  // an element that is no object, far into the file
    QByteArray textId = json;
    textId.insert(middle + 1, R"("id":5,)");  // a duplicate id key, the first no text
    const QList<std::pair<const char*, QByteArray>> bodies{
        {"not gzip", "plain bytes"},
        {"truncated gzip", gzip(json).left(1000)},
        {"past the limit", gzip(json + QByteArray(kLimit, ' '))},
        {"an object at the top", gzip("{}")},
        {"malformed JSON near the end", gzip(json.left(last) + ",}]")},
        {"text after the array", gzip(json + "x")},
        {"an element that is no object", gzip(noRecord)},
        {"an id that is no text", gzip(textId)},
        {"a price that is no integer",
         gzip(QByteArray(json).insert(middle + 1, R"("price":1.5,)"))},
        {"genres that are no texts", gzip(QByteArray(json).insert(middle + 1, R"("genres":[1],)"))},
        {"malformed UTF-8 in the middle", gzip(json.left(middle) + "\"\xff\"," + json.mid(middle))},
    };
    const auto table = adapters();
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        const QString expected = errorOf([&] { (void)whole(QStringLiteral("movies"), body); });
        // An empty text would mean the whole read accepted the body, and the comparisons below
        // would no longer be about an error.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(errorOf([&] {
                      (void)readSectionFrames(QStringLiteral("movies"), body, kLimit, table);
                  }),
                  expected);
        // This feed finishes normally, so the error has to come from the content. The truncated
        // gzip, 1000 bytes, arrives as 777 and then 223.
        Arriving arriving(body, 777);
        EXPECT_EQ(errorOf([&] {
                      (void)readSectionFrames(QStringLiteral("movies"), arriving.feed(), kLimit,
                                              table);
                  }),
                  expected);
    }
}

}  // namespace
