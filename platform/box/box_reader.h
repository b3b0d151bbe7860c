#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>
#include <array>
#include <optional>

#include "platform/box/adapter_registry.h"
#include "platform/box/box_key.h"
#include "platform/box/box_values.h"
#include "platform/box/type_adapter.h"

namespace kv {

namespace box {
class KeyTexts;
class KnownTexts;
}  // namespace box
class RecordFields;

// Reads box encodings from a byte range. Every read past the end throws BoxError "Not
// enough bytes available."; malformed UTF-8, an unsupported key type and an unknown type
// byte throw their own errors.
//
// A checking reader (Mode::check) reads exactly as a decoding one does and throws the same
// errors, adapters included, but the texts and bytes it hands out borrow memory that lives
// only until the next frame is checked on this thread (see checkValue): opening a box runs
// every value through one, without the allocations of keeping them.
class BoxReader {
public:
    enum class Mode { decode, check };

    BoxReader(QByteArrayView data, const AdapterTable& adapters, Mode mode = Mode::decode)
        : data_(data), adapters_(adapters), mode_(mode) {}

    [[nodiscard]] const AdapterTable& adapters() const { return adapters_; }
    [[nodiscard]] qsizetype position() const { return position_; }
    [[nodiscard]] qsizetype remaining() const { return data_.size() - position_; }

    // Payload parts, for adapters.
    [[nodiscard]] quint8 readByte();
    [[nodiscard]] quint32 readUint32();
    [[nodiscard]] double readDouble();
    // A binary64 truncated toward zero (type 1); NaN reads as 0, out-of-range values clamp.
    [[nodiscard]] qint64 readIntegerDouble();
    [[nodiscard]] QByteArrayView readRaw(qsizetype size);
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
    // A record payload (field count, then numbered fields).
    [[nodiscard]] RecordFields readRecord();

private:
    // One level of value nesting for as long as it lives; throws beyond box::kMaxValueDepth.
    class Depth {
    public:
        explicit Depth(BoxReader& reader);
        ~Depth() { --reader_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        BoxReader& reader_;
    };

    void need(qsizetype size) const;
    [[nodiscard]] qsizetype readCount(qsizetype minElementSize);
    [[nodiscard]] QVariant readTypedValue();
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

// The fields of one record by number. A field written twice keeps its last value; a
// missing field reads as null. Accessors throw BoxError on a value of another type.
class RecordFields {
public:
    RecordFields() { slots_.fill(-1); }

    [[nodiscard]] bool has(int number) const { return slot(number) >= 0; }
    // The stored value; null when the field is missing.
    [[nodiscard]] const QVariant& value(int number) const;
    // How many distinct fields were read.
    [[nodiscard]] int count() const { return static_cast<int>(values_.size()); }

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
    [[nodiscard]] int slot(int number) const {
        return number >= 0 && number < 256 ? slots_[number] : -1;
    }
    static BoxError missing(int number, QMetaType expected);
    static BoxError wrongType(int number, const QVariant& found, QMetaType expected);

    std::array<qint16, 256> slots_;
    QVarLengthArray<QVariant, 24> values_;
};

}  // namespace kv
