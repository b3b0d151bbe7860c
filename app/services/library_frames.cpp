#include "app/services/library_frames.h"

#include <simdjson.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/models/iso_date_time.h"
#include "app/models/map_view/map_view.h"
#include "platform/box/adapter_registry.h"
#include "platform/box/box_format.h"
#include "platform/box/box_writer.h"
#include "platform/box/enum_adapter.h"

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

// The type bytes of the values the records hold beside the built-in ones, as the store's
// adapters write them.
struct TypeBytes {
    quint8 category = 0, status = 0, contentRating = 0, quality = 0, collectionMovie = 0;
    quint8 dateTime = 0;
};

// Appends to the frame being encoded through a pointer, growing the buffer in steps within
// the batch piece's spare capacity: a title's two dozen fields cost no call each.
class Sink {
public:
    explicit Sink(QByteArray& out) : out_(out) { reset(out.size()); }
    ~Sink() { out_.resize(at_ - out_.data()); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void byte(quint8 value) {
        room(1);
        *at_++ = char(value);
    }
    void type(ValueType value) { byte(static_cast<quint8>(value)); }
    void u32(quint32 value) {
        room(4);
        qToLittleEndian(value, at_);
        at_ += 4;
    }
    void f64(double value) {
        room(8);
        qToLittleEndian(std::bit_cast<quint64>(value), at_);
        at_ += 8;
    }
    void utf8(std::string_view text) {
        u32(static_cast<quint32>(text.size()));
        room(qsizetype(text.size()));
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }

private:
    static constexpr qsizetype kStep = 512;

    void reset(qsizetype used) {
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    void room(qsizetype size) {
        if (end_ - at_ >= size) return;
        const qsizetype used = at_ - out_.data();
        out_.resize(used + size + kStep);
        reset(used);
    }

    QByteArray& out_;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

// Writes one record's payload from its fields, each value as the record reader reads it and
// the kind's adapter writes it (box_format.h has the encodings); each call gives false for a
// value it leaves to them, and the caller then drops what was written.
class Direct {
public:
    Direct(Sink& out, const TypeBytes& types) : out_(out), types_(types) {}

    bool movie(const Fields& f) {
        if (!checkedText(f, kB2FileId)) return false;
        out_.byte(kBaseFields + 5);
        return texts(f, 18, {kDjName, kPosterUrl, kVideoPath, kDuration, kFileSize}) &&
               base(f, PosterCategory::movies);
    }

    bool series(const Fields& f) {
        if (!checkedText(f, kB2PosterId) || !checkedText(f, kB2ClipId)) return false;
        out_.byte(kBaseFields + 3);
        if (!texts(f, 18, {kDjName, kPosterUrl})) return false;
        field(20);
        return integer(f, kSeasonsCount) && base(f, PosterCategory::series);
    }

    bool collection(const Fields& f) {
        dom::array movies;
        const bool noMovies = f.absent(kMovies);
        if (!noMovies && (f[kMovies].get(movies) != simdjson::SUCCESS || movies.size() >= 0xFFFFFF))
            return false;
        const size_t movieCount = noMovies ? 0 : movies.size();
        out_.byte(kBaseFields + 4);
        field(18);
        if (f.absent(kCollectionCount)) {
            writeInt(qint64(movieCount));
        } else if (!integer(f, kCollectionCount)) {
            return false;
        }
        field(19);
        if (!textList(f, kDjNames)) return false;
        field(20);
        out_.type(ValueType::List);
        out_.u32(static_cast<quint32>(movieCount));
        if (!noMovies) {
            for (const dom::element element : movies) {
                dom::object movie;
                if (element.get(movie) != simdjson::SUCCESS) return false;
                out_.byte(types_.collectionMovie);
                if (!collectionMovie(Fields(movie))) return false;
            }
        }
        field(21);
        return textList(f, kPosterUrls) && base(f, PosterCategory::collections);
    }

private:
    static constexpr int kBaseFields = 18;

    // Base fields 0 to 17, which the adapters write after their own.
    bool base(const Fields& f, PosterCategory category) {
        if (!f.is(kId, dom::element_type::STRING) || !checkedFlag(f, kIsDirty)) return false;
        field(0);
        if (!text(f, kId)) return false;
        field(1);
        enumeration(f, kCategory, category, types_.category);
        field(2);
        if (!text(f, kTitle)) return false;
        field(3);
        enumeration(f, kStatus, PosterStatus::Public, types_.status);
        field(4);
        if (!text(f, kClipUrl)) return false;
        field(5);
        enumeration(f, kContentRating, ContentRating::ge, types_.contentRating);
        field(6);
        enumeration(f, kQuality, VideoQuality::hd_720p, types_.quality);
        field(7);
        if (!text(f, kUploaderId)) return false;
        field(8);
        if (!textList(f, kGenres)) return false;
        int number = 9;
        for (const Key key : {kPrice, kLikes, kViews, kPurchases}) {
            field(number++);
            if (!integer(f, key)) return false;
        }
        field(13);
        if (!rating(f, kRating)) return false;
        field(14);
        if (!flag(f, kIsPopular)) return false;
        field(15);
        if (!flag(f, kIsTrending)) return false;
        field(16);
        if (!createdAt(f)) return false;
        field(17);
        return updatedAt(f);
    }

    bool collectionMovie(const Fields& f) {
        if (!checkedText(f, kB2FileId)) return false;
        out_.byte(8);
        if (!texts(f, 0, {kMovieId, kMovieName, kPosterUrl})) return false;
        field(3);
        if (!integer(f, kPrice)) return false;
        field(4);
        enumeration(f, kStatus, PosterStatus::Public, types_.status);
        return texts(f, 5, {kVideoPath, kFileSize, kDuration});
    }

    void field(int number) { out_.byte(static_cast<quint8>(number)); }
    void writeInt(qint64 value) {
        out_.type(ValueType::Int);  // a binary64, as every box integer
        out_.f64(static_cast<double>(value));
    }
    void writeBool(bool value) {
        out_.type(ValueType::Bool);
        out_.byte(value ? 1 : 0);
    }
    void writeDouble(double value) {
        out_.type(ValueType::Double);
        out_.f64(value);
    }
    void writeDate(const QDateTime& date) {
        // The built-in date-time: ms since the epoch, then whether it is UTC.
        out_.byte(types_.dateTime);
        out_.f64(static_cast<double>(date.toMSecsSinceEpoch()));
        out_.byte(date.timeSpec() == Qt::UTC ? 1 : 0);
    }

    bool text(const Fields& f, Key key) {
        out_.type(ValueType::Text);
        if (f.absent(key)) {
            out_.u32(0);
            return true;
        }
        std::string_view value;
        if (f[key].get(value) != simdjson::SUCCESS || !roundTrips(value)) return false;
        out_.utf8(value);
        return true;
    }

    bool texts(const Fields& f, int firstNumber, std::initializer_list<Key> keys) {
        int number = firstNumber;
        for (const Key key : keys) {
            field(number++);
            if (!text(f, key)) return false;
        }
        return true;
    }

    // A text the reader checks but the box does not keep.
    static bool checkedText(const Fields& f, Key key) {
        return f.absent(key) || f.is(key, dom::element_type::STRING);
    }

    bool textList(const Fields& f, Key key) {
        out_.type(ValueType::TextList);
        if (f.absent(key)) {
            out_.u32(0);
            return true;
        }
        dom::array list;
        // size() saturates at 0xFFFFFF elements; no list of a title comes near that.
        if (f[key].get(list) != simdjson::SUCCESS || list.size() >= 0xFFFFFF) return false;
        out_.u32(static_cast<quint32>(list.size()));
        for (const dom::element element : list) {
            std::string_view value;
            if (element.get(value) != simdjson::SUCCESS || !roundTrips(value)) return false;
            out_.utf8(value);
        }
        return true;
    }

    // An integer under either rule (strict or lenient): only the plain form is written here.
    bool integer(const Fields& f, Key key) {
        if (f.absent(key)) {
            writeInt(0);
            return true;
        }
        if (!f.is(key, dom::element_type::INT64)) return false;
        writeInt(f[key].get_int64().value_unsafe());
        return true;
    }

    bool flag(const Fields& f, Key key) {
        if (f.absent(key)) {
            writeBool(false);
            return true;
        }
        if (!f.is(key, dom::element_type::BOOL)) return false;
        writeBool(f[key].get_bool().value_unsafe());
        return true;
    }

    static bool checkedFlag(const Fields& f, Key key) {
        return f.absent(key) || f.is(key, dom::element_type::BOOL);
    }

    bool rating(const Fields& f, Key key) {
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
        writeDouble(value);
        return true;
    }

    // An enumeration as its adapter writes it: its type byte, then its index.
    template <typename E>
    void enumeration(const Fields& f, Key key, E fallback, quint8 typeByte) {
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
        out_.byte(typeByte);
        out_.byte(static_cast<quint8>(enumIndex(value)));
    }

    bool createdAt(const Fields& f) {
        std::string_view value;
        if (!f.has(kCreatedAt) || f[kCreatedAt].get(value) != simdjson::SUCCESS) return false;
        const std::optional<QDateTime> date = parseIsoDateTime(value);
        if (!date) return false;  // the reader takes the time of the read
        writeDate(*date);
        return true;
    }

    bool updatedAt(const Fields& f) {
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
        if (date) {
            writeDate(*date);
        } else {
            out_.type(ValueType::Null);
        }
        return true;
    }

    Sink& out_;
    const TypeBytes& types_;
};

bool writeDirect(Direct& direct, const Fields& f, const Movie*) {
    return direct.movie(f);
}
bool writeDirect(Direct& direct, const Fields& f, const Series*) {
    return direct.series(f);
}
bool writeDirect(Direct& direct, const Fields& f, const Collection*) {
    return direct.collection(f);
}

// What the frames' adapters write: a library object and the id it is stored under.
template <typename Record>
struct JsonRecord {
    const dom::object* object = nullptr;
    const QString* id = nullptr;
    qsizetype room = 0;  // bytes to make room for in the batch's piece first
};

// Writes a JsonRecord under the type byte of its record kind, as the kind's own adapter
// would write the record the object reads as.
template <typename Record>
class JsonRecordAdapter : public kv::TypeAdapter<JsonRecord<Record>> {
public:
    JsonRecordAdapter(int typeId, std::shared_ptr<const kv::TypeAdapter<Record>> records,
                      const TypeBytes& types)
        : typeId_(typeId), records_(std::move(records)), types_(types) {}

    int typeId() const override { return typeId_; }
    JsonRecord<Record> read(kv::BoxReader&) const override {
        throw kv::BoxError(QStringLiteral("A library frame is read as its record."));
    }
    void write(BoxWriter& writer, const JsonRecord<Record>& json) const override {
        // A piece ends once it holds kWritePieceSize: more room than that is never used.
        QByteArray& piece = writer.buffer();
        const qsizetype room = std::min(json.room, kv::box::kWritePieceSize + 4096);
        if (piece.capacity() - piece.size() < room) piece.reserve(piece.size() + room);
        const qsizetype start = piece.size();
        bool written = false;
        {
            Sink sink(writer.buffer());
            Direct direct(sink, types_);
            written =
                writeDirect(direct, Fields(*json.object), static_cast<const Record*>(nullptr));
        }
        if (written) return;
        writer.buffer().truncate(start);
        records_->write(writer, Record::fromFirestore(MapView::fromJson(*json.object), *json.id));
    }

private:
    int typeId_;
    std::shared_ptr<const kv::TypeAdapter<Record>> records_;
    TypeBytes types_;
};

template <typename Record>
const kv::AdapterEntry* entryOf(const kv::AdapterTable& table) {
    const kv::AdapterEntry* entry = table.forType(QMetaType::fromType<Record>());
    return entry && entry->adapter->valueType() == QMetaType::fromType<Record>() ? entry : nullptr;
}

// The type byte of the store's index-byte adapter for E, 0 when it has none.
template <typename E>
quint8 enumTypeByte(const kv::AdapterTable& table) {
    const kv::AdapterEntry* entry = entryOf<E>(table);
    return entry && dynamic_cast<const kv::EnumAdapter<E>*>(entry->adapter.get()) ? entry->typeByte
                                                                                  : 0;
}

template <typename Record>
std::shared_ptr<const kv::TypeAdapterBase> jsonAdapterFor(const kv::AdapterEntry& entry,
                                                          const TypeBytes& types) {
    return std::make_shared<JsonRecordAdapter<Record>>(
        entry.typeByte - kv::box::kAdapterTypeBase,
        std::static_pointer_cast<const kv::TypeAdapter<Record>>(entry.adapter), types);
}

}  // namespace

std::shared_ptr<const kv::AdapterTable> libraryFrameAdapters(
    const std::shared_ptr<const kv::AdapterTable>& store) {
    const kv::AdapterEntry* movie = entryOf<Movie>(*store);
    const kv::AdapterEntry* series = entryOf<Series>(*store);
    const kv::AdapterEntry* collection = entryOf<Collection>(*store);
    const kv::AdapterEntry* dateTime = store->forType(QMetaType::fromType<QDateTime>());
    const kv::AdapterEntry* collectionMovie = entryOf<CollectionMovie>(*store);
    TypeBytes types;
    types.category = enumTypeByte<PosterCategory>(*store);
    types.status = enumTypeByte<PosterStatus>(*store);
    types.contentRating = enumTypeByte<ContentRating>(*store);
    types.quality = enumTypeByte<VideoQuality>(*store);
    // Anything else is left to the records.
    if (!movie || !series || !collection || !collectionMovie || !dateTime ||
        dateTime->typeByte != quint8(ValueType::DateTime) || !types.category || !types.status ||
        !types.contentRating || !types.quality)
        return nullptr;
    types.collectionMovie = collectionMovie->typeByte;
    types.dateTime = dateTime->typeByte;
    kv::AdapterRegistry registry;  // holds the built-in adapters already
    for (int typeByte = kv::box::kAdapterTypeBase; typeByte < 256; ++typeByte) {
        const kv::AdapterEntry* entry = store->forTypeByte(quint8(typeByte));
        if (!entry || typeByte == movie->typeByte || typeByte == series->typeByte ||
            typeByte == collection->typeByte)
            continue;
        registry.registerAdapter(entry->adapter);
    }
    registry.registerAdapter(jsonAdapterFor<Movie>(*movie, types));
    registry.registerAdapter(jsonAdapterFor<Series>(*series, types));
    registry.registerAdapter(jsonAdapterFor<Collection>(*collection, types));
    return registry.snapshot();
}

template <typename Record>
void addLibraryPut(kv::box::FrameBatch& batch, const simdjson::dom::object& object,
                   const QString& id, qsizetype room) {
    batch.addPut(kv::BoxKey(id), JsonRecord<Record>{&object, &id, room});
}

template void addLibraryPut<Movie>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                   const QString&, qsizetype);
template void addLibraryPut<Series>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                    const QString&, qsizetype);
template void addLibraryPut<Collection>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                        const QString&, qsizetype);
