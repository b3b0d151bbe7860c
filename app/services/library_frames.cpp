#include "app/services/library_frames.h"

#include <simdjson.h>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/models/iso_date_time.h"
#include "app/models/map_view/map_view.h"
#include "platform/box/adapter_registry.h"
#include "platform/box/box_format.h"
#include "platform/box/box_writer.h"

namespace {

namespace dom = simdjson::dom;
using kv::BoxWriter;
using kv::box::ValueType;

// The keys the record readers look up.
enum Key : int {
    kId,
    kCategory,
    kTitle,
    kStatus,
    kClipUrl,
    kContentRating,
    kQuality,
    kUploaderId,
    kGenres,
    kPrice,
    kLikes,
    kViews,
    kPurchases,
    kRating,
    kIsPopular,
    kIsTrending,
    kCreatedAt,
    kUpdatedAt,
    kIsDirty,
    kDjName,
    kPosterUrl,
    kVideoPath,
    kDuration,
    kFileSize,
    kB2FileId,
    kSeasonsCount,
    kB2PosterId,
    kB2ClipId,
    kCollectionCount,
    kDjNames,
    kMovies,
    kPosterUrls,
    kMovieId,
    kMovieName,
    kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeyNames{
    "id",        "category",     "title",      "status",     "clipUrl",         "contentRating",
    "quality",   "uploaderId",   "genres",     "price",      "likes",           "views",
    "purchases", "rating",       "isPopular",  "isTrending", "createdAt",       "updatedAt",
    "isDirty",   "djName",       "posterUrl",  "videoPath",  "duration",        "fileSize",
    "b2FileId",  "seasonsCount", "b2PosterId", "b2ClipId",   "collectionCount", "djNames",
    "movies",    "posterUrls",   "movieId",    "movieName",
};

// The keys by length, so that a key of the object is compared with a few names at most.
class KeyIndex {
public:
    constexpr KeyIndex() {
        for (int key = 0; key < kKeyCount; ++key) {
            const size_t size = kKeyNames[size_t(key)].size();
            byLength_[size][counts_[size]++] = key;
        }
    }
    [[nodiscard]] int find(std::string_view name) const {
        if (name.size() >= kMaxLength) return -1;
        const int count = counts_[name.size()];
        for (int i = 0; i < count; ++i) {
            const int key = byLength_[name.size()][size_t(i)];
            if (std::memcmp(kKeyNames[size_t(key)].data(), name.data(), name.size()) == 0)
                return key;
        }
        return -1;
    }

private:
    static constexpr size_t kMaxLength = 16;
    static constexpr size_t kMaxPerLength = 8;
    std::array<std::array<int, kMaxPerLength>, kMaxLength> byLength_{};
    std::array<int, kMaxLength> counts_{};
};

constexpr KeyIndex kKeys;

// The values of one object under the readers' keys, each the first of its name, as a look-up
// by key finds it; one pass over the object instead of a search per key.
class Fields {
public:
    explicit Fields(const dom::object& object) {
        for (const dom::key_value_pair field : object) {
            const int key = kKeys.find(field.key);
            if (key < 0 || (present_ >> key & 1) != 0) continue;
            present_ |= quint64(1) << key;
            values_[size_t(key)] = field.value;
        }
    }
    [[nodiscard]] bool has(Key key) const { return (present_ >> key & 1) != 0; }
    [[nodiscard]] const dom::element& operator[](Key key) const { return values_[size_t(key)]; }
    // Missing or null, which the readers take alike.
    [[nodiscard]] bool absent(Key key) const {
        return !has(key) || values_[size_t(key)].type() == dom::element_type::NULL_VALUE;
    }
    [[nodiscard]] bool is(Key key, dom::element_type type) const {
        return has(key) && values_[size_t(key)].type() == type;
    }

private:
    quint64 present_ = 0;
    std::array<dom::element, kKeyCount> values_{};
};
static_assert(kKeyCount <= 64);

// Whether UTF-8 from the parser reads back as the same bytes through a QString, judged
// cheaply: ASCII and the two- and three-byte forms below U+D000 and from U+E000 to U+EFFF
// do. Anything else (an escaped lone surrogate, which simdjson may write out as one,
// noncharacters, a byte-order mark, four-byte forms) is left to the record reader.
bool roundTrips(std::string_view text) {
    bool other = false;
    for (const char c : text) other |= quint8(c) >= 0xED && quint8(c) != 0xEE;
    return !other && text.size() <= 0xFFFFFFFFu;
}

void putUtf8(BoxWriter& writer, std::string_view text) {
    writer.writeUint32(static_cast<quint32>(text.size()));
    writer.writeRaw(QByteArrayView(text.data(), qsizetype(text.size())));
}

void putText(BoxWriter& writer, std::string_view text) {
    writer.writeByte(static_cast<quint8>(ValueType::Text));
    putUtf8(writer, text);
}

void field(BoxWriter& writer, int number) {
    writer.writeByte(static_cast<quint8>(number));
}

// Each writer below writes one field's value as the record reader reads it and its adapter
// writes it, or gives false for a value it leaves to them.

bool text(BoxWriter& writer, const Fields& f, Key key) {
    if (f.absent(key)) {
        putText(writer, {});
        return true;
    }
    std::string_view value;
    if (f[key].get(value) != simdjson::SUCCESS || !roundTrips(value)) return false;
    putText(writer, value);
    return true;
}

// A text the reader checks but the box does not keep.
bool checkedText(const Fields& f, Key key) {
    return f.absent(key) || f.is(key, dom::element_type::STRING);
}

bool textList(BoxWriter& writer, const Fields& f, Key key) {
    writer.writeByte(static_cast<quint8>(ValueType::TextList));
    if (f.absent(key)) {
        writer.writeUint32(0);
        return true;
    }
    dom::array list;
    // size() saturates at 0xFFFFFF elements; no list of a title is near that.
    if (f[key].get(list) != simdjson::SUCCESS || list.size() >= 0xFFFFFF) return false;
    writer.writeUint32(static_cast<quint32>(list.size()));
    for (const dom::element element : list) {
        std::string_view value;
        if (element.get(value) != simdjson::SUCCESS || !roundTrips(value)) return false;
        putUtf8(writer, value);
    }
    return true;
}

// An integer of either rule (strict or lenient): only the plain form is written here.
bool integer(BoxWriter& writer, const Fields& f, Key key) {
    if (f.absent(key)) {
        writer.write(qint64(0));
        return true;
    }
    if (!f.is(key, dom::element_type::INT64)) return false;
    writer.write(qint64(f[key].get_int64().value_unsafe()));
    return true;
}

bool flag(BoxWriter& writer, const Fields& f, Key key) {
    if (f.absent(key)) {
        writer.write(false);
        return true;
    }
    if (!f.is(key, dom::element_type::BOOL)) return false;
    writer.write(f[key].get_bool().value_unsafe());
    return true;
}

bool checkedFlag(const Fields& f, Key key) {
    return f.absent(key) || f.is(key, dom::element_type::BOOL);
}

bool rating(BoxWriter& writer, const Fields& f, Key key) {
    double value = 0.0;
    if (f.has(key)) {
        switch (f[key].type()) {
            case dom::element_type::INT64:
                value = double(f[key].get_int64().value_unsafe());
                break;
            case dom::element_type::DOUBLE:
                value = f[key].get_double().value_unsafe();
                break;
            case dom::element_type::UINT64:
            case dom::element_type::STRING:
                return false;
            default:
                break;  // no number: 0
        }
    }
    writer.write(value);
    return true;
}

template <typename E>
void enumeration(BoxWriter& writer, const Fields& f, Key key, E fallback) {
    E value = fallback;
    std::string_view name;
    if (f.has(key) && f[key].get(name) == simdjson::SUCCESS) {
        for (const E candidate : enumValues<E>()) {
            if (name == EnumTraits<E>::kNames[size_t(enumIndex(candidate))]) {
                value = candidate;
                break;
            }
        }
    }
    writer.write(value);
}

bool createdAt(BoxWriter& writer, const Fields& f) {
    std::string_view value;
    if (!f.has(kCreatedAt) || f[kCreatedAt].get(value) != simdjson::SUCCESS) return false;
    const std::optional<QDateTime> date = parseIsoDateTime(value);
    if (!date) return false;  // the reader takes the time of the read
    writer.write(*date);
    return true;
}

bool updatedAt(BoxWriter& writer, const Fields& f) {
    std::optional<QDateTime> date;
    if (f.has(kUpdatedAt)) {
        switch (f[kUpdatedAt].type()) {
            case dom::element_type::STRING:
                date = parseIsoDateTime(f[kUpdatedAt].get_string().value_unsafe());
                break;
            case dom::element_type::INT64:
            case dom::element_type::UINT64:
                return false;
            default:
                break;
        }
    }
    writer.write(date);
    return true;
}

// Base fields 0 to 17, as the adapters write them after their own.
bool base(BoxWriter& writer, const Fields& f, PosterCategory category) {
    if (!f.is(kId, dom::element_type::STRING) || !checkedFlag(f, kIsDirty)) return false;
    std::string_view id = f[kId].get_string().value_unsafe();
    if (!roundTrips(id)) return false;
    field(writer, 0);
    putText(writer, id);
    field(writer, 1);
    enumeration(writer, f, kCategory, category);
    field(writer, 2);
    if (!text(writer, f, kTitle)) return false;
    field(writer, 3);
    enumeration(writer, f, kStatus, PosterStatus::Public);
    field(writer, 4);
    if (!text(writer, f, kClipUrl)) return false;
    field(writer, 5);
    enumeration(writer, f, kContentRating, ContentRating::ge);
    field(writer, 6);
    enumeration(writer, f, kQuality, VideoQuality::hd_720p);
    field(writer, 7);
    if (!text(writer, f, kUploaderId)) return false;
    field(writer, 8);
    if (!textList(writer, f, kGenres)) return false;
    const Key counts[] = {kPrice, kLikes, kViews, kPurchases};
    for (int i = 0; i < 4; ++i) {
        field(writer, 9 + i);
        if (!integer(writer, f, counts[i])) return false;
    }
    field(writer, 13);
    if (!rating(writer, f, kRating)) return false;
    field(writer, 14);
    if (!flag(writer, f, kIsPopular)) return false;
    field(writer, 15);
    if (!flag(writer, f, kIsTrending)) return false;
    field(writer, 16);
    if (!createdAt(writer, f)) return false;
    field(writer, 17);
    return updatedAt(writer, f);
}

constexpr int kBaseFields = 18;

bool texts(BoxWriter& writer, const Fields& f, int firstNumber, std::initializer_list<Key> keys) {
    int number = firstNumber;
    for (const Key key : keys) {
        field(writer, number++);
        if (!text(writer, f, key)) return false;
    }
    return true;
}

bool writeMovie(BoxWriter& writer, const Fields& f) {
    if (!checkedText(f, kB2FileId)) return false;
    writer.writeByte(kBaseFields + 5);
    return texts(writer, f, 18, {kDjName, kPosterUrl, kVideoPath, kDuration, kFileSize}) &&
           base(writer, f, PosterCategory::movies);
}

bool writeSeries(BoxWriter& writer, const Fields& f) {
    if (!checkedText(f, kB2PosterId) || !checkedText(f, kB2ClipId)) return false;
    writer.writeByte(kBaseFields + 3);
    if (!texts(writer, f, 18, {kDjName, kPosterUrl})) return false;
    field(writer, 20);
    return integer(writer, f, kSeasonsCount) && base(writer, f, PosterCategory::series);
}

bool writeCollectionMovie(BoxWriter& writer, const Fields& f) {
    if (!checkedText(f, kB2FileId)) return false;
    writer.writeByte(8);
    if (!texts(writer, f, 0, {kMovieId, kMovieName, kPosterUrl})) return false;
    field(writer, 3);
    if (!integer(writer, f, kPrice)) return false;
    field(writer, 4);
    enumeration(writer, f, kStatus, PosterStatus::Public);
    return texts(writer, f, 5, {kVideoPath, kFileSize, kDuration});
}

bool writeCollection(BoxWriter& writer, const Fields& f) {
    dom::array movies;
    if (!f.absent(kMovies) &&
        (f[kMovies].get(movies) != simdjson::SUCCESS || movies.size() >= 0xFFFFFF))
        return false;
    const size_t movieCount = f.absent(kMovies) ? 0 : movies.size();
    const kv::AdapterEntry* movieAdapter =
        writer.adapters().forType(QMetaType::fromType<CollectionMovie>());
    if (movieCount > 0 && !movieAdapter) return false;

    writer.writeByte(kBaseFields + 4);
    field(writer, 18);
    if (f.absent(kCollectionCount)) {
        writer.write(qint64(movieCount));
    } else if (!integer(writer, f, kCollectionCount)) {
        return false;
    }
    field(writer, 19);
    if (!textList(writer, f, kDjNames)) return false;
    field(writer, 20);
    writer.writeByte(static_cast<quint8>(ValueType::List));
    writer.writeUint32(static_cast<quint32>(movieCount));
    if (movieCount > 0) {
        for (const dom::element element : movies) {
            dom::object movie;
            if (element.get(movie) != simdjson::SUCCESS) return false;
            writer.writeByte(movieAdapter->typeByte);
            if (!writeCollectionMovie(writer, Fields(movie))) return false;
        }
    }
    field(writer, 21);
    return textList(writer, f, kPosterUrls) && base(writer, f, PosterCategory::collections);
}

bool writeDirect(BoxWriter& writer, const Fields& f, const Movie*) {
    return writeMovie(writer, f);
}
bool writeDirect(BoxWriter& writer, const Fields& f, const Series*) {
    return writeSeries(writer, f);
}
bool writeDirect(BoxWriter& writer, const Fields& f, const Collection*) {
    return writeCollection(writer, f);
}

// What the frames' adapters write: a library object and the id it is stored under.
template <typename Record>
struct JsonRecord {
    const dom::object* object = nullptr;
    const QString* id = nullptr;
};

// Writes a JsonRecord under the type byte of its record kind, as the kind's own adapter
// would write the record the object reads as.
template <typename Record>
class JsonRecordAdapter : public kv::TypeAdapter<JsonRecord<Record>> {
public:
    JsonRecordAdapter(int typeId, std::shared_ptr<const kv::TypeAdapter<Record>> records)
        : typeId_(typeId), records_(std::move(records)) {}

    int typeId() const override { return typeId_; }
    JsonRecord<Record> read(kv::BoxReader&) const override {
        throw kv::BoxError(QStringLiteral("A library frame is read as its record."));
    }
    void write(BoxWriter& writer, const JsonRecord<Record>& json) const override {
        const qsizetype start = writer.buffer().size();
        if (writeDirect(writer, Fields(*json.object), static_cast<const Record*>(nullptr))) return;
        writer.buffer().truncate(start);
        records_->write(writer, Record::fromFirestore(MapView::fromJson(*json.object), *json.id));
    }

private:
    int typeId_;
    std::shared_ptr<const kv::TypeAdapter<Record>> records_;
};

template <typename Record>
const kv::AdapterEntry* entryOf(const kv::AdapterTable& table) {
    const kv::AdapterEntry* entry = table.forType(QMetaType::fromType<Record>());
    return entry && entry->adapter->valueType() == QMetaType::fromType<Record>() ? entry : nullptr;
}

template <typename Record>
std::shared_ptr<const kv::TypeAdapterBase> jsonAdapterFor(const kv::AdapterEntry& entry) {
    return std::make_shared<JsonRecordAdapter<Record>>(
        entry.typeByte - kv::box::kAdapterTypeBase,
        std::static_pointer_cast<const kv::TypeAdapter<Record>>(entry.adapter));
}

}  // namespace

std::shared_ptr<const kv::AdapterTable> libraryFrameAdapters(
    const std::shared_ptr<const kv::AdapterTable>& store) {
    const kv::AdapterEntry* movie = entryOf<Movie>(*store);
    const kv::AdapterEntry* series = entryOf<Series>(*store);
    const kv::AdapterEntry* collection = entryOf<Collection>(*store);
    if (!movie || !series || !collection) return nullptr;
    kv::AdapterRegistry registry;  // holds the built-in adapters already
    for (int typeByte = kv::box::kAdapterTypeBase; typeByte < 256; ++typeByte) {
        const kv::AdapterEntry* entry = store->forTypeByte(quint8(typeByte));
        if (!entry || typeByte == movie->typeByte || typeByte == series->typeByte ||
            typeByte == collection->typeByte)
            continue;
        registry.registerAdapter(entry->adapter);
    }
    registry.registerAdapter(jsonAdapterFor<Movie>(*movie));
    registry.registerAdapter(jsonAdapterFor<Series>(*series));
    registry.registerAdapter(jsonAdapterFor<Collection>(*collection));
    return registry.snapshot();
}

template <typename Record>
void addLibraryPut(kv::box::FrameBatch& batch, const simdjson::dom::object& object,
                   const QString& id) {
    batch.addPut(kv::BoxKey(id), JsonRecord<Record>{&object, &id});
}

template void addLibraryPut<Movie>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                   const QString&);
template void addLibraryPut<Series>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                    const QString&);
template void addLibraryPut<Collection>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                        const QString&);
