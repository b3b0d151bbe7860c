#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringEncoder>
#include <concepts>
#include <optional>

#include "platform/box/adapter_registry.h"
#include "platform/box/box_format.h"
#include "platform/box/box_key.h"
#include "platform/box/box_values.h"

namespace kv {

// Appends box encodings (little-endian) to a byte buffer. write() overloads write one
// typed value: its type byte, then the payload; the C++ type chooses the type byte (see
// box_values.h). Throws BoxError for a value it cannot store, naming the type, and for one
// nested deeper than box::kMaxValueDepth (lists, maps and adapter payloads each add a level).
// After a throw the buffer holds a partial encoding; the caller cuts it off.
class BoxWriter {
public:
    BoxWriter(QByteArray& out, const AdapterTable& adapters) : out_(out), adapters_(adapters) {}
    BoxWriter(const BoxWriter&) = delete;
    BoxWriter& operator=(const BoxWriter&) = delete;

    [[nodiscard]] const AdapterTable& adapters() const { return adapters_; }
    [[nodiscard]] QByteArray& buffer() { return out_; }

    // Payload parts, for adapters.
    void writeByte(quint8 byte) { out_.append(static_cast<char>(byte)); }
    void writeUint32(quint32 value);
    void writeDouble(double value);
    void writeRaw(QByteArrayView bytes) { out_.append(bytes); }
    // u32 byte count, then UTF-8.
    void writeUtf8(QStringView text);

    // Key encoding; throws when the key is not storable (BoxKey::checkStorable).
    void writeKey(const BoxKey& key);

    // Typed values.
    void writeNull() { writeType(box::ValueType::Null); }
    void write(std::nullptr_t) { writeNull(); }
    void write(bool value);
    template <std::integral I>
    requires(!std::same_as<I, bool>) void write(I value) {
        writeType(box::ValueType::Int);
        writeDouble(static_cast<double>(value));
    }
    void write(double value);
    void write(float value) { write(static_cast<double>(value)); }
    void write(const QString& text);
    void write(const char* utf8) { write(QString::fromUtf8(utf8)); }
    void write(const QByteArray& bytes);
    void write(const QList<qint64>& list);
    void write(const QList<int>& list);
    void write(const QList<double>& list);
    void write(const QList<bool>& list);
    void write(const QStringList& list);
    void write(const QVariantList& list);
    void write(const QVariantMap& map);
    void write(const QVariantHash& map);
    void write(const BoxMap& map);
    void write(const BoxReferenceList& references);
    void write(const QDateTime& dateTime);
    void write(const BoxBigInteger& value);
    void write(const QVariant& value);

    template <typename T>
    void write(const std::optional<T>& value) {
        if (value) {
            write(*value);
        } else {
            writeNull();
        }
    }

    // A list whose elements have their own type (records, enumerations): type 10.
    template <typename T>
    void write(const QList<T>& list) {
        writeType(box::ValueType::List);
        writeCount(list.size());
        const Nested nested(*this);
        for (const T& element : list) write(element);
    }

    // A value of a registered adapter's type.
    template <typename T>
    requires(!std::integral<T> && !std::floating_point<T>) void write(const T& value) {
        if (const AdapterEntry* entry = adapters_.forType(QMetaType::fromType<T>())) {
            writeTypeByte(entry->typeByte);
            const Nested nested(*this);
            // forType() matched T exactly, and only TypeAdapter<T> reports T.
            static_cast<const TypeAdapter<T>&>(*entry->adapter).write(*this, value);
            return;
        }
        write(QVariant::fromValue(value));
    }

private:
    // One level deeper for the values inside a list, a map or an adapter's payload.
    class Nested {
    public:
        explicit Nested(BoxWriter& writer) : writer_(writer) { ++writer_.depth_; }
        ~Nested() { --writer_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        BoxWriter& writer_;
    };

    void writeType(box::ValueType type) { writeTypeByte(static_cast<quint8>(type)); }
    // Every typed value starts here; throws when it would sit too deep.
    void writeTypeByte(quint8 typeByte);
    void writeCount(qsizetype count);

    QByteArray& out_;
    const AdapterTable& adapters_;
    int depth_ = 0;  // lists, maps and adapter payloads around the value being written
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Writes a record payload: the field count, then numbered fields. The count byte is
// filled in when the writer goes out of scope, so it always matches the fields written.
class RecordWriter {
public:
    explicit RecordWriter(BoxWriter& writer);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Writes field `number` (0 to 255) with `value` as a typed value.
    template <typename T>
    RecordWriter& field(int number, const T& value) {
        beginField(number);
        writer_.write(value);
        return *this;
    }

private:
    void beginField(int number);

    BoxWriter& writer_;
    qsizetype countAt_;
    int count_ = 0;
};

}  // namespace kv
