// The section read in runs side by side against the read of the whole file: the same frames
// for a generated catalogue, and the same error, word for word, for a broken file.

#include "app/services/section_reader.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <QFile>
#include <stdexcept>

#include "app/services/gzip_reader.h"
#include "tests/app/sync/sync_fixture.h"

using kv::test::gzip;

namespace {

constexpr qsizetype kLimit = qsizetype(64) << 20;

QByteArray bytesOf(const std::vector<kv::box::FrameBatch>& batches) {
    QByteArray out;
    for (const kv::box::FrameBatch& batch : batches)
        for (const QByteArrayView piece : batch.pieces()) out.append(piece);
    return out;
}

template <typename Record>
QByteArray encoded(const QList<Record>& records,
                   const std::shared_ptr<const kv::AdapterTable>& adapters) {
    std::vector<kv::box::FrameBatch> batches;
    batches.emplace_back(adapters);
    for (const Record& record : records) batches.back().addPut(kv::BoxKey(record.id), record);
    return bytesOf(batches);
}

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
    std::shared_ptr<const kv::AdapterTable> adapters() {
        return store().openBox<Movie>(QStringLiteral("anyBox")).adapters();
    }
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
        EXPECT_GT(frames.batches.size(), 1u);
        EXPECT_EQ(frames.count, records.count);
        EXPECT_EQ(frames.ids, records.ids);
        const QByteArray expected = section == u"movies"   ? encoded(records.movies, table)
                                    : section == u"series" ? encoded(records.series, table)
                                                           : encoded(records.collections, table);
        EXPECT_EQ(bytesOf(frames.batches), expected);
    }
}

TEST_F(SectionReader, ABrokenFileFailsWithTheWholeReadsError) {
    seed(900, 1, 1);
    const QByteArray json = gunzip(libraryFile(QStringLiteral("movies.json.gz")));
    const qsizetype last = json.lastIndexOf('}');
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
        {"malformed UTF-8 in the middle", gzip(json.left(middle) + "\"\xff\"," + json.mid(middle))},
    };
    const auto table = adapters();
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        const QString expected = errorOf([&] { (void)whole(QStringLiteral("movies"), body); });
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(errorOf([&] {
                      (void)readSectionFrames(QStringLiteral("movies"), body, kLimit, table);
                  }),
                  expected);
    }
}

}  // namespace
