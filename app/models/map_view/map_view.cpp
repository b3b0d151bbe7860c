/*
 * Gives parsed JSON and QVariants one set of value kinds and conversions. A view remembers its
 * source when it is built, and kind() works out the kind from that source at every call. The typed
 * conversions, such as toInt() and toList(), test kind() first and fall back to a default on a
 * mismatch, so a caller that must tell a real 0 or empty text from a wrong type asks for the kind
 * beforehand. MapView::value() and ValueView::toMap() lead from one view type to the other, so
 * nested data is reached one level at a time.
 */
#include "app/models/map_view/map_view.h"

#include <simdjson.h>

#include <QSequentialIterable>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

namespace dom = simdjson::dom;

// The DOM types are a document pointer and a tape index; they are copied into the views'
// own storage so that this header's users never include simdjson.
static_assert(sizeof(dom::element) <= 16 && std::is_trivially_copyable_v<dom::element>);
// Sixteen bytes is the size of json_ in both view classes. A larger handle would overrun it and
// one that is not trivially copyable could not go through memcpy, so either stops the build.
static_assert(sizeof(dom::object) <= 16 && std::is_trivially_copyable_v<dom::object>);

// Copies the handle out instead of casting the pointer, because no T object lives in the byte
// buffer. T must be the type that was stored: an element in a ValueView, an object in a MapView.
template <typename T>
T loadJson(const unsigned char* storage) {
    T value;
    std::memcpy(static_cast<void*>(&value), storage, sizeof(T));
    return value;
}

template <typename T>
void storeJson(unsigned char* storage, const T& value) {
    std::memcpy(storage, static_cast<const void*>(&value), sizeof(T));
}

// Goes by the stored type, not by what QVariant could convert to: the text "150" stays Text and
// 150.0 stays Double, which the strict field rules depend on.
ValueKind kindOfVariant(const QVariant& value) {
    if (!value.isValid()) return ValueKind::Null;
    switch (value.typeId()) {
        case QMetaType::Nullptr:
            return ValueKind::Null;
        case QMetaType::Bool:
            return ValueKind::Bool;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return ValueKind::Int;
        case QMetaType::Double:
        case QMetaType::Float:
            return ValueKind::Double;
        case QMetaType::QString:
            return ValueKind::Text;
        case QMetaType::QDateTime:
            return ValueKind::Timestamp;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
        case QMetaType::QByteArrayList:
            return ValueKind::List;
        case QMetaType::QVariantMap:
            return ValueKind::Map;
        // Settled by name, so a byte array counts as Other without reaching the iterable test
        // below.
        case QMetaType::QByteArray:
            return ValueKind::Other;
        default:
            break;
    }
    // Accepts other registered containers as lists, for example a QList<int>; toList() reads them
    // through the same iterable.
    if (value.canView<QSequentialIterable>()) return ValueKind::List;
    return ValueKind::Other;
}

// Never gives Timestamp: a date in JSON arrives as Text and is left to the caller to parse.
ValueKind kindOfJson(const dom::element& value) {
    switch (value.type()) {
        case dom::element_type::ARRAY:
            return ValueKind::List;
        case dom::element_type::OBJECT:
            return ValueKind::Map;
        case dom::element_type::INT64:
        case dom::element_type::UINT64:
            return ValueKind::Int;
        case dom::element_type::DOUBLE:
            return ValueKind::Double;
        case dom::element_type::STRING:
            return ValueKind::Text;
        case dom::element_type::BOOL:
            return ValueKind::Bool;
        case dom::element_type::NULL_VALUE:
            return ValueKind::Null;
    }
    return ValueKind::Other;
}

template <typename T>
T jsonGet(const dom::element& element, T fallback) {
    T value;
    return element.get(value) == simdjson::SUCCESS ? value : fallback;
}

// Clamps instead of wrapping: 9223372036854775808 gives 9223372036854775807, where a plain cast
// would turn negative.
qint64 saturate(quint64 value) {
    constexpr auto kMax = static_cast<quint64>(std::numeric_limits<qint64>::max());
    return value > kMax ? std::numeric_limits<qint64>::max() : static_cast<qint64>(value);
}

}  // namespace

ValueView ValueView::fromVariant(const QVariant& value) {
    ValueView view;
    view.source_ = Source::Variant;
    view.variant_ = value;
    return view;
}

ValueView ValueView::fromJson(const simdjson::dom::element& value) {
    ValueView view;
    view.source_ = Source::Json;
    storeJson(view.json_, value);
    return view;
}

// A default-built view, which MapView::value() returns for an absent key, is Missing; a null
// stored under the key is Null.
ValueKind ValueView::kind() const {
    switch (source_) {
        case Source::None:
            return ValueKind::Missing;
        case Source::Variant:
            return kindOfVariant(variant_);
        case Source::Json:
            return kindOfJson(loadJson<dom::element>(json_));
    }
    return ValueKind::Missing;
}

bool ValueView::isAbsent() const {
    const ValueKind k = kind();
    return k == ValueKind::Missing || k == ValueKind::Null;
}

bool ValueView::isNumber() const {
    const ValueKind k = kind();
    return k == ValueKind::Int || k == ValueKind::Double;
}

bool ValueView::toBool() const {
    if (kind() != ValueKind::Bool) return false;
    if (source_ == Source::Variant) return variant_.toBool();
    return jsonGet(loadJson<dom::element>(json_), false);
}

qint64 ValueView::toInt() const {
    if (kind() != ValueKind::Int) return 0;
    if (source_ == Source::Variant) {
        // Only these unsigned types can hold more than a qint64; the smaller ones fit and take the
        // plain conversion.
        if (variant_.typeId() == QMetaType::ULongLong || variant_.typeId() == QMetaType::ULong) {
            return saturate(variant_.toULongLong());
        }
        return variant_.toLongLong();
    }
    const dom::element element = loadJson<dom::element>(json_);
    // simdjson uses UINT64 for integers above the int64 range. Reading one as int64_t would fail
    // and give the fallback 0, so it is read unsigned and clamped.
    if (element.type() == dom::element_type::UINT64) {
        return saturate(jsonGet<uint64_t>(element, 0));
    }
    return jsonGet<int64_t>(element, 0);
}

double ValueView::toDouble() const {
    const ValueKind k = kind();
    // The integer is read in its own type, then cast. Beyond 2^53 the cast rounds to the nearest
    // double: 9007199254740993 becomes 9007199254740992.
    if (k == ValueKind::Int && source_ == Source::Json) {
        const dom::element element = loadJson<dom::element>(json_);
        if (element.type() == dom::element_type::UINT64) {
            return static_cast<double>(jsonGet<uint64_t>(element, 0));
        }
        return static_cast<double>(jsonGet<int64_t>(element, 0));
    }
    if (k == ValueKind::Int || k == ValueKind::Double) {
        if (source_ == Source::Variant) return variant_.toDouble();
        return jsonGet(loadJson<dom::element>(json_), 0.0);
    }
    return 0.0;
}

QString ValueView::toText() const {
    if (kind() != ValueKind::Text) return {};
    if (source_ == Source::Variant) return variant_.toString();
    const auto text = jsonGet(loadJson<dom::element>(json_), std::string_view());
    // simdjson has validated the UTF-8 of every string it parsed.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDateTime ValueView::toTimestamp() const {
    // Only a view over a QVariant can have this kind, so variant_ is read without testing the
    // source.
    if (kind() != ValueKind::Timestamp) return {};
    return variant_.toDateTime();
}

// Unpacks one level only: nested lists and maps stay views until they are asked for. Null elements
// are kept, so indexes match the source list.
QList<ValueView> ValueView::toList() const {
    QList<ValueView> result;
    if (kind() != ValueKind::List) return result;
    if (source_ == Source::Json) {
        dom::array array;
        if (loadJson<dom::element>(json_).get(array) != simdjson::SUCCESS) return result;
        // simdjson stops counting at 16777215 elements. The size serves only to reserve room; the
        // loop still visits every element.
        result.reserve(static_cast<qsizetype>(array.size()));
        for (dom::element element : array) result.append(fromJson(element));
        return result;
    }
    switch (variant_.typeId()) {
        case QMetaType::QVariantList: {
            const QVariantList list = variant_.toList();
            result.reserve(list.size());
            for (const QVariant& element : list) result.append(fromVariant(element));
            return result;
        }
        case QMetaType::QStringList: {
            const QStringList list = variant_.toStringList();
            result.reserve(list.size());
            for (const QString& element : list) result.append(fromVariant(element));
            return result;
        }
        // Takes the list types without a case of their own, such as QByteArrayList. The iterable
        // refers into variant_, which outlives the loop.
        default: {
            const QSequentialIterable iterable = variant_.value<QSequentialIterable>();
            for (const QVariant& element : iterable) result.append(fromVariant(element));
            return result;
        }
    }
}

MapView ValueView::toMap() const {
    if (kind() != ValueKind::Map) return {};
    if (source_ == Source::Variant) return MapView::fromVariantMap(variant_.toMap());
    dom::object object;
    if (loadJson<dom::element>(json_).get(object) != simdjson::SUCCESS) return {};
    return MapView::fromJson(object);
}

bool ValueView::textEquals(QLatin1StringView text) const {
    if (kind() != ValueKind::Text) return false;
    if (source_ == Source::Variant) {
        // The cast is valid only because the type id is tested just before it; the QString is then
        // compared in place.
        return variant_.typeId() == QMetaType::QString &&
               *static_cast<const QString*>(variant_.constData()) == text;
    }
    const auto own = jsonGet(loadJson<dom::element>(json_), std::string_view());
    return own == std::string_view(text.data(), static_cast<size_t>(text.size()));
}

// The kind test is left to simdjson, whose string read fails for other types. An empty JSON text
// gives an empty view, not nullopt.
std::optional<std::string_view> ValueView::jsonText() const {
    if (source_ != Source::Json) return std::nullopt;
    std::string_view text;
    if (loadJson<dom::element>(json_).get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

// The pointer leads into this view, so it must not be kept after the view is destroyed, as happens
// with a temporary returned by MapView::value().
const QVariant* ValueView::variant() const {
    return source_ == Source::Variant ? &variant_ : nullptr;
}

QString ValueView::describeKind() const {
    switch (kind()) {
        case ValueKind::Missing:
            return QStringLiteral("nothing");
        case ValueKind::Null:
            return QStringLiteral("null");
        case ValueKind::Bool:
            return QStringLiteral("a bool");
        case ValueKind::Int:
            return QStringLiteral("an integer");
        case ValueKind::Double:
            return QStringLiteral("a double");
        case ValueKind::Text:
            return QStringLiteral("a text");
        case ValueKind::Timestamp:
            return QStringLiteral("a timestamp");
        case ValueKind::List:
            return QStringLiteral("a list");
        case ValueKind::Map:
            return QStringLiteral("a map");
        case ValueKind::Other:
            break;
    }
    // Only Other gets here, and the variant's type name fills the message, for example "a value of
    // type QByteArray".
    return QStringLiteral("a value of type %1").arg(QString::fromLatin1(variant_.typeName()));
}

MapView MapView::fromVariantMap(const QVariantMap& map) {
    MapView view;
    view.source_ = Source::Variant;
    view.variant_ = map;
    return view;
}

MapView MapView::fromJson(const simdjson::dom::object& object) {
    MapView view;
    view.source_ = Source::Json;
    storeJson(view.json_, object);
    return view;
}

ValueView MapView::value(std::string_view key) const {
    switch (source_) {
        case Source::None:
            return {};
        case Source::Variant: {
            const auto found = variant_.constFind(
                QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
            // Only an absent key ends here; a key holding an invalid QVariant is found and becomes
            // Null.
            if (found == variant_.constEnd()) return {};
            return ValueView::fromVariant(*found);
        }
        case Source::Json: {
            dom::element element;
            // at_key() walks the fields in order, so the cost grows with the object's size, and
            // the first of two equal keys wins.
            if (loadJson<dom::object>(json_).at_key(key).get(element) != simdjson::SUCCESS) {
                return {};
            }
            return ValueView::fromJson(element);
        }
    }
    return {};
}

// True for a key that holds null; use isAbsent() on the value to treat null as missing.
bool MapView::contains(std::string_view key) const {
    return value(key).kind() != ValueKind::Missing;
}
