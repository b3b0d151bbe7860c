#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>
#include <QtEndian>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/box/adapter_registry.h"
#include "platform/box/box_format.h"
#include "platform/box/box_key.h"
#include "platform/box/box_values.h"
#include "platform/box/type_adapter.h"

namespace kv {

namespace box {
class KeyTexts;
class KnownTexts;

// Whether `bytes` are all ASCII; eight at a time, as every text is checked on every open.
inline bool isAscii(QByteArrayView bytes) {
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    quint64 high = 0;
    for (; left >= 8; at += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        high |= word;
    }
    for (; left > 0; ++at, --left) high |= static_cast<unsigned char>(*at);
    return (high & 0x8080808080808080ull) == 0;
}
}  // namespace box
class RecordFields;

// Reads box encodings from a byte range. Every read past the end throws BoxError "Not
// enough bytes available."; malformed UTF-8, an unsupported key type and an unknown type
// byte throw their own errors.
//
// A checking reader (Mode::check) reads exactly as a decoding one does and throws the same
// errors, adapters included, but builds as little as it can: opening a box runs every value
// through one. Its records are only walked (see RecordFields), and the texts and bytes it
// hands out borrow memory that lives only until the next frame is checked on this thread
// (see checkValue).
class BoxReader {
public:
    enum class Mode { decode, check };

    BoxReader(QByteArrayView data, const AdapterTable& adapters, Mode mode = Mode::decode)
        : data_(data), adapters_(adapters), mode_(mode) {}

    [[nodiscard]] const AdapterTable& adapters() const { return adapters_; }
    [[nodiscard]] qsizetype position() const { return position_; }
    [[nodiscard]] qsizetype remaining() const { return data_.size() - position_; }

    // Payload parts, for adapters.
    [[nodiscard]] quint8 readByte() {
        need(1);
        return static_cast<quint8>(data_[position_++]);
    }
    [[nodiscard]] quint32 readUint32() {
        need(4);
        const quint32 value = qFromLittleEndian<quint32>(data_.data() + position_);
        position_ += 4;
        return value;
    }
    [[nodiscard]] double readDouble() {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(data_.data() + position_);
        position_ += 8;
        return std::bit_cast<double>(bits);
    }
    // A binary64 truncated toward zero (type 1); NaN reads as 0, out-of-range values clamp.
    [[nodiscard]] qint64 readIntegerDouble() { return integerOf(readDouble()); }
    // The integer a stored binary64 reads as.
    [[nodiscard]] static qint64 integerOf(double value);
    [[nodiscard]] QByteArrayView readRaw(qsizetype size) {
        need(size);
        const QByteArrayView bytes = data_.sliced(position_, size);
        position_ += size;
        return bytes;
    }
    // `size` bytes of strict UTF-8.
    [[nodiscard]] QString readUtf8(qsizetype size);
    void skip(qsizetype size) { (void)readRaw(size); }

    // The key always owns its text, in either mode.
    [[nodiscard]] BoxKey readKey();
    // The same, with an ASCII text key's text taken from `texts`.
    [[nodiscard]] BoxKey readKey(box::KeyTexts& texts);
    // Reads past a key, throwing what readKey would.
    void skipKey();
    // Reads past the key of a frame whose key is known to be `key`. A decoding reader then
    // hands out, for a text of the value equal to a text key, the key's own QString: a
    // record's id is mostly its key, which the box's index holds already.
    void skipKey(const BoxKey& key);
    // A decoding reader hands out the text of `known` (which must outlive the reader) for
    // an equal ASCII text it reads.
    void setKnownTexts(const box::KnownTexts* known) { known_ = known; }
    // One typed value: the type byte, then its payload. Throws when it sits deeper than
    // box::kMaxValueDepth inside the values this reader is reading.
    [[nodiscard]] QVariant readValue();
    // Reads one typed value as readValue does, throwing what it throws, and drops it. On a
    // checking reader, what the previous checkValue on this thread handed out is released
    // first, so nothing read through it may be kept.
    void checkValue();
    // The next value when it is one of the adapter registered for T (read by that adapter
    // without a QVariant around it); nullopt, having read nothing, when it is of another type.
    template <typename T>
    [[nodiscard]] std::optional<T> readAdapterValue() {
        if (remaining() < 1) return std::nullopt;
        const AdapterEntry* entry = adapters_.forTypeByte(static_cast<quint8>(data_[position_]));
        if (!entry || entry->adapter->valueType() != QMetaType::fromType<T>()) return std::nullopt;
        const Depth depth(*this);
        ++position_;
        // Only TypeAdapter<T> reports T as its value type.
        return static_cast<const TypeAdapter<T>&>(*entry->adapter).read(*this);
    }
    // A record payload (field count, then numbered fields). A checking reader checks every
    // field's value as readValue would read it and keeps only where each lies.
    [[nodiscard]] RecordFields readRecord();

private:
    // One level of value nesting for as long as it lives; throws beyond box::kMaxValueDepth.
    class Depth {
    public:
        // Lists, maps and adapters read their elements through here, so this bounds the
        // recursion whatever the data says.
        explicit Depth(BoxReader& reader) : reader_(reader) {
            if (reader_.depth_ >= box::kMaxValueDepth) tooDeep();
            ++reader_.depth_;
        }
        ~Depth() { --reader_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        BoxReader& reader_;
    };

    void need(qsizetype size) const {
        if (size < 0 || remaining() < size) [[unlikely]]
            notEnoughBytes();
    }
    [[noreturn]] static void notEnoughBytes();
    [[noreturn]] static void tooDeep();
    [[nodiscard]] qsizetype readCount(qsizetype minElementSize);
    [[nodiscard]] QVariant readTypedValue();
    // Reads past one typed value, throwing what readTypedValue throws; only adapters build
    // anything (through their check).
    void checkTypedValue();
    // The same for a value of the types records hold most; false, having read nothing, for
    // a value of any other type.
    bool checkPlainValue() {
        if (remaining() < 1) return false;
        switch (static_cast<box::ValueType>(data_[position_])) {
            case box::ValueType::Null:
                ++position_;
                return true;
            case box::ValueType::Int:
            case box::ValueType::Double:
                ++position_;
                skip(8);
                return true;
            case box::ValueType::Bool:
                ++position_;
                skip(1);
                return true;
            case box::ValueType::Text:
                ++position_;
                checkUtf8(readRaw(readUint32()));
                return true;
            default:
                return false;
        }
    }
    // Throws as textOf does for `bytes` that are not strict UTF-8.
    static void checkUtf8(QByteArrayView bytes) {
        if (!box::isAscii(bytes)) checkNonAsciiUtf8(bytes);
    }
    static void checkNonAsciiUtf8(QByteArrayView bytes);
    // The strict UTF-8 `bytes` as text.
    [[nodiscard]] QString textOf(QByteArrayView bytes) const;
    // Reads a key's type byte: true for a text key, false for an integer key; throws for any
    // other.
    [[nodiscard]] bool readKeyType();
    [[nodiscard]] QString knownOrNew(QByteArrayView ascii) const;

    QByteArrayView data_;
    qsizetype position_ = 0;
    int depth_ = 0;  // readValue calls under way
    const AdapterTable& adapters_;
    Mode mode_;
    QString keyText_;  // see skipKey(const BoxKey&)
    const box::KnownTexts* known_ = nullptr;
};

namespace box {
// The type byte of the values that decode to T when T is one of the box's own value
// types; nullopt for any other T.
template <typename T>
constexpr std::optional<ValueType> typeByteOf() {
    if constexpr (std::same_as<T, qint64>) return ValueType::Int;
    if constexpr (std::same_as<T, double>) return ValueType::Double;
    if constexpr (std::same_as<T, bool>) return ValueType::Bool;
    if constexpr (std::same_as<T, QString>) return ValueType::Text;
    if constexpr (std::same_as<T, QByteArray>) return ValueType::Bytes;
    if constexpr (std::same_as<T, QList<qint64>>) return ValueType::IntList;
    if constexpr (std::same_as<T, QList<double>>) return ValueType::DoubleList;
    if constexpr (std::same_as<T, QList<bool>>) return ValueType::BoolList;
    if constexpr (std::same_as<T, QStringList>) return ValueType::TextList;
    if constexpr (std::same_as<T, BoxReferenceList>) return ValueType::References;
    return std::nullopt;
}
}  // namespace box

// The fields of one record by number. A field written twice keeps its last value; a
// missing field reads as null. Accessors throw BoxError on a value of another type.
//
// The fields of a checking reader's record are only walked: an accessor decides from the
// stored bytes what a decoded field would give, throwing the same errors, and hands out the
// stored integer, double or bool, or for any other type an empty T. A read run by a check
// therefore rejects exactly what a decode rejects as long as it rejects data only through
// these accessors, which is all a record adapter needs.
class RecordFields {
public:
    RecordFields() {}  // not = default: value-initialising would clear every slot

    [[nodiscard]] bool has(int number) const { return slot(number) >= 0; }
    // The stored value; null when the field is missing. In a check, decoded on demand.
    [[nodiscard]] const QVariant& value(int number) const;
    // How many distinct fields were read.
    [[nodiscard]] int count() const;

    // A required field: throws when it is missing, null or of another type.
    template <typename T>
    [[nodiscard]] T get(int number) const {
        auto found = optional<T>(number);
        if (!found) throw missing(number, QMetaType::fromType<T>());
        return std::move(*found);
    }
    // nullopt when missing or null; throws when of another type.
    template <typename T>
    [[nodiscard]] std::optional<T> optional(int number) const {
        if (adapters_) {
            if (std::optional<Checked> checked = checkedAs<T>(number)) {
                if (*checked == Checked::absent) return std::nullopt;
                return placeholder<T>(slot(number));
            }
        }
        const QVariant& v = value(number);
        if (!v.isValid()) return std::nullopt;
        auto converted = boxValueAs<T>(v);
        if (!converted) throw wrongType(number, v, QMetaType::fromType<T>());
        return converted;
    }
    // `fallback` when missing or null; throws when of another type.
    template <typename T>
    [[nodiscard]] T getOr(int number, T fallback) const {
        auto found = optional<T>(number);
        return found ? std::move(*found) : std::move(fallback);
    }

    void set(int number, QVariant value);

private:
    friend class BoxReader;
    enum class Checked { absent, fits };

    // A checking reader's record over `data`, its fields placed by place().
    RecordFields(QByteArrayView data, const AdapterTable& adapters)
        : data_(data), adapters_(&adapters) {}
    // In a check: sets the slots of the fields walked into positions_ and numbers_.
    void placeAll();

    [[nodiscard]] int slot(int number) const {
        if (number < 0 || number > 255) return -1;
        return (present_[number >> 6] >> (number & 63)) & 1 ? slots_[number] : -1;
    }
    // In a check, what the stored bytes alone tell of field `number` read as T: absent
    // (missing or null), or a value boxValueAs<T> takes; nullopt when the decoded value
    // must decide, which includes every value of another type.
    template <typename T>
    [[nodiscard]] std::optional<Checked> checkedAs(int number) const {
        const int at = slot(number);
        if (at < 0) return Checked::absent;
        const auto type = static_cast<box::ValueType>(storedTypeByte(at));
        if (type == box::ValueType::Null) return Checked::absent;
        if constexpr (!std::same_as<T, QVariant> && std::is_default_constructible_v<T>) {
            if (box::typeByteOf<T>() && type == *box::typeByteOf<T>()) return Checked::fits;
            if constexpr (!box::typeByteOf<T>()) {
                // A type of an adapter (enumerations, records, date-times): its own byte.
                const AdapterEntry* entry = adapters_->forTypeByte(static_cast<quint8>(type));
                if (entry && entry->adapter->valueType() == QMetaType::fromType<T>())
                    return Checked::fits;
            }
            const QMetaType stored = storedType(static_cast<quint8>(type));
            if (stored == QMetaType::fromType<T>()) return Checked::fits;
            if constexpr (std::integral<T> && !std::same_as<T, bool>) {
                if (type == box::ValueType::Int && std::in_range<T>(storedInteger(at)))
                    return Checked::fits;
            }
        }
        return std::nullopt;
    }
    // The value handed out for field slot `at` that checkedAs<T> found to fit.
    template <typename T>
    [[nodiscard]] T placeholder(int at) const {
        if constexpr (std::same_as<T, double>) {
            return storedDouble(at);
        } else if constexpr (std::same_as<T, bool>) {
            return storedBool(at);
        } else if constexpr (std::integral<T>) {
            return static_cast<T>(storedInteger(at));
        } else {
            return T{};
        }
    }
    [[nodiscard]] quint8 storedTypeByte(int at) const {
        return static_cast<quint8>(data_[positions_[at]]);
    }
    // The type of the value `typeByte` decodes to; invalid for null, a list of any values
    // and a map, whose conversions depend on what they hold.
    [[nodiscard]] QMetaType storedType(quint8 typeByte) const;
    // The payload of slot `at`, whose walk found it whole.
    [[nodiscard]] double storedDouble(int at) const {
        return std::bit_cast<double>(qFromLittleEndian<quint64>(data_.data() + positions_[at] + 1));
    }
    [[nodiscard]] qint64 storedInteger(int at) const {
        return BoxReader::integerOf(storedDouble(at));
    }
    [[nodiscard]] bool storedBool(int at) const { return data_[positions_[at] + 1] != 0; }

    static BoxError missing(int number, QMetaType expected);
    static BoxError wrongType(int number, const QVariant& found, QMetaType expected);

    // Which field numbers were read, and for each its slot: a record holds at most 255
    // fields. Only the slots of the numbers present are ever set.
    std::array<quint64, 4> present_{};
    std::array<quint8, 256> slots_;
    // The decoded values; in a check, those value() decoded, by slot.
    mutable QVarLengthArray<QVariant, 24> values_;
    // In a check: where each slot's typed value starts in data_, and whether value() has
    // decoded it.
    QVarLengthArray<qsizetype, 24> positions_;
    QVarLengthArray<quint8, 24> numbers_;  // each position's field number
    mutable QVarLengthArray<bool, 24> decoded_;
    QByteArrayView data_;
    const AdapterTable* adapters_ = nullptr;  // set in a check only
};

}  // namespace kv
