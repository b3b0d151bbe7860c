/*
 * Turns typed values into little-endian bytes at the end of a caller's buffer. A typed value is a
 * type byte that has passed the depth check, followed by any payload. Lists, maps and adapter
 * payloads hold a Nested guard while their contents are written, so recursion through write()
 * tracks its level in one shared counter. A QVariant is sorted by its runtime type into the same
 * overloads or handed to a registered adapter. RecordWriter shares the buffer: it reserves a count
 * byte first and fills it in when destroyed.
 */
#include "platform/box/box_writer.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace kv {
namespace {

QString tooLarge(qsizetype count) {
    return QStringLiteral(
               "Cannot write %1 elements or bytes: a box count holds at most "
               "4294967295.")
        .arg(count);
}

}  // namespace

void BoxWriter::writeTypeByte(quint8 typeByte) {
    // The reader refuses the same depth, so nothing written here becomes unreadable.
    if (depth_ >= box::kMaxValueDepth) {
        throw BoxError(QStringLiteral("Cannot write a value nested more than %1 levels deep.")
                           .arg(box::kMaxValueDepth));
    }
    writeByte(typeByte);
}

void BoxWriter::writeUint32(quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out_.append(bytes, 4);
}

void BoxWriter::writeDouble(double value) {
    char bytes[8];
    qToLittleEndian(std::bit_cast<quint64>(value), bytes);
    out_.append(bytes, 8);
}

void BoxWriter::writeCount(qsizetype count) {
    if (count < 0 || static_cast<quint64>(count) > 0xFFFFFFFFull) throw BoxError(tooLarge(count));
    writeUint32(static_cast<quint32>(count));
}

void BoxWriter::writeUtf8(QStringView text) {
    // Encode straight into the buffer; UTF-8 needs at most 3 bytes per UTF-16 unit.
    const qsizetype countAt = out_.size();
    const qsizetype payloadAt = countAt + 4;
    // Grows to the encoder's worst case so that it can write without bounds checks; the second
    // resize cuts the unused tail. "é" ends up as the count 02 00 00 00 followed by C3 A9.
    out_.resize(payloadAt + encoder_.requiredSpace(text.size()));
    char* end = encoder_.appendToBuffer(out_.data() + payloadAt, text);
    const qsizetype size = end - (out_.data() + payloadAt);
    out_.resize(payloadAt + size);
    if (static_cast<quint64>(size) > 0xFFFFFFFFull) throw BoxError(tooLarge(size));
    // The count is known only after encoding, so it goes into the four bytes left free in front of
    // the text. It counts UTF-8 bytes, not UTF-16 units.
    qToLittleEndian(static_cast<quint32>(size), out_.data() + countAt);
}

void BoxWriter::writeKey(const BoxKey& key) {
    // Must come before any output: the text branch below stores the size in one byte and relies on
    // this check to keep it within 255.
    key.checkStorable();
    if (key.isInt()) {
        writeByte(box::kIntKey);
        // The cast keeps the bit pattern of a negative key, so -1 is stored as FF FF FF FF.
        writeUint32(static_cast<quint32>(key.toInt()));
        return;
    }
    // Encoded in place: a checked key is valid UTF-16 of at most 255 UTF-8 bytes.
    const QString& text = key.text();
    const qsizetype at = out_.size();
    out_.resize(at + 2 + encoder_.requiredSpace(text.size()));
    // Taken after the resize, which may move the buffer. The two bytes skipped are the key kind
    // and the size, set once the size is known.
    char* const payload = out_.data() + at + 2;
    const qsizetype size = encoder_.appendToBuffer(payload, text) - payload;
    out_[at] = static_cast<char>(box::kTextKey);
    out_[at + 1] = static_cast<char>(static_cast<quint8>(size));
    out_.resize(at + 2 + size);
}

void BoxWriter::write(bool value) {
    writeType(box::ValueType::Bool);
    writeByte(value ? 1 : 0);
}

void BoxWriter::write(double value) {
    writeType(box::ValueType::Double);
    writeDouble(value);
}

void BoxWriter::write(const QString& text) {
    writeType(box::ValueType::Text);
    writeUtf8(text);
}

void BoxWriter::write(const QByteArray& bytes) {
    writeType(box::ValueType::Bytes);
    writeCount(bytes.size());
    out_.append(bytes);
}

void BoxWriter::write(const QList<qint64>& list) {
    writeType(box::ValueType::IntList);
    writeCount(list.size());
    // Integers share the binary64 layout of doubles, which is exact for magnitudes up to 2^53. The
    // IntList type byte is what tells the two kinds of list apart.
    for (qint64 n : list) writeDouble(static_cast<double>(n));
}

void BoxWriter::write(const QList<int>& list) {
    writeType(box::ValueType::IntList);
    writeCount(list.size());
    for (int n : list) writeDouble(n);
}

void BoxWriter::write(const QList<double>& list) {
    writeType(box::ValueType::DoubleList);
    writeCount(list.size());
    for (double d : list) writeDouble(d);
}

void BoxWriter::write(const QList<bool>& list) {
    writeType(box::ValueType::BoolList);
    writeCount(list.size());
    for (bool b : list) writeByte(b ? 1 : 0);
}

void BoxWriter::write(const QStringList& list) {
    writeType(box::ValueType::TextList);
    writeCount(list.size());
    for (const QString& text : list) writeUtf8(text);
}

void BoxWriter::write(const QVariantList& list) {
    writeType(box::ValueType::List);
    writeCount(list.size());
    // Created after the list's own type byte, so the list is checked at the outer level and its
    // elements one level deeper. The destructor restores the depth even when an element throws.
    const Nested nested(*this);
    for (const QVariant& element : list) write(element);
}

void BoxWriter::write(const QVariantMap& map) {
    writeType(box::ValueType::Map);
    writeCount(map.size());
    const Nested nested(*this);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Keys here are full typed Text values with a type byte and a u32 size, unlike the compact
        // form of writeKey(), and they count as nested one level deep.
        write(it.key());
        write(it.value());
    }
}

void BoxWriter::write(const QVariantHash& map) {
    writeType(box::ValueType::Map);
    writeCount(map.size());
    const Nested nested(*this);
    // QHash iterates in no fixed order, so equal hashes may produce different bytes. QVariantMap,
    // by contrast, goes out sorted by key.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        write(it.key());
        write(it.value());
    }
}

void BoxWriter::write(const BoxMap& map) {
    writeType(box::ValueType::Map);
    writeCount(map.size());
    const Nested nested(*this);
    for (const auto& [key, value] : map.entries()) {
        write(key);
        write(value);
    }
}

void BoxWriter::write(const BoxReferenceList& references) {
    const QByteArray name = references.boxName.toUtf8();
    // Tested before the type byte goes out because the size has to fit in one byte. The limit
    // applies to UTF-8 bytes: 128 two-byte letters make 256 and are refused.
    if (name.size() > 255) {
        throw BoxError(QStringLiteral("Cannot write a reference to box \"%1\": its name is "
                                      "longer than 255 UTF-8 bytes.")
                           .arg(references.boxName));
    }
    writeType(box::ValueType::References);
    writeCount(references.keys.size());
    writeByte(static_cast<quint8>(name.size()));
    out_.append(name);
    for (const BoxKey& key : references.keys) writeKey(key);
}

void BoxWriter::write(const QDateTime& dateTime) {
    const AdapterEntry* entry = adapters_.forType(QMetaType::fromType<QDateTime>());
    // The type byte comes from the adapter table, so the entry found for QDateTime decides both
    // the tag and the payload layout.
    writeTypeByte(entry->typeByte);
    const Nested nested(*this);
    static_cast<const TypeAdapter<QDateTime>&>(*entry->adapter).write(*this, dateTime);
}

void BoxWriter::write(const BoxBigInteger& value) {
    const AdapterEntry* entry = adapters_.forType(QMetaType::fromType<BoxBigInteger>());
    writeTypeByte(entry->typeByte);
    const Nested nested(*this);
    static_cast<const TypeAdapter<BoxBigInteger>&>(*entry->adapter).write(*this, value);
}

// Tries the types with fixed ids first, then the list and box types, and asks the adapters last.
// An adapter registered for a type handled earlier is therefore not consulted here.
void BoxWriter::write(const QVariant& value) {
    if (!value.isValid()) return writeNull();
    const QMetaType type = value.metaType();
    switch (type.id()) {
        case QMetaType::Nullptr:
            return writeNull();
        case QMetaType::Bool:
            return write(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
            return write(value.toLongLong());
        // Kept apart from the other integers because values above 2^63 - 1 do not fit the qint64
        // that toLongLong() returns.
        case QMetaType::ULongLong:
            return write(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return write(value.toDouble());
        case QMetaType::QString:
            // The id has already matched, so constData() points at exactly this type and the cast
            // reads it in place without a conversion or a copy.
            return write(*static_cast<const QString*>(value.constData()));
        case QMetaType::QByteArray:
            return write(*static_cast<const QByteArray*>(value.constData()));
        case QMetaType::QStringList:
            return write(*static_cast<const QStringList*>(value.constData()));
        case QMetaType::QVariantList:
            return write(*static_cast<const QVariantList*>(value.constData()));
        case QMetaType::QVariantMap:
            return write(*static_cast<const QVariantMap*>(value.constData()));
        case QMetaType::QVariantHash:
            return write(*static_cast<const QVariantHash*>(value.constData()));
        default:
            break;
    }
    // The types from here on get their ids at run time, so they cannot be case labels and are
    // compared one by one.
    if (type == QMetaType::fromType<BoxReferenceList>()) {
        return write(*static_cast<const BoxReferenceList*>(value.constData()));
    }
    if (type == QMetaType::fromType<QList<qint64>>()) {
        return write(*static_cast<const QList<qint64>*>(value.constData()));
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        return write(*static_cast<const QList<int>*>(value.constData()));
    }
    if (type == QMetaType::fromType<QList<double>>()) {
        return write(*static_cast<const QList<double>*>(value.constData()));
    }
    if (type == QMetaType::fromType<QList<bool>>()) {
        return write(*static_cast<const QList<bool>*>(value.constData()));
    }
    if (type == QMetaType::fromType<BoxMap>()) {
        return write(*static_cast<const BoxMap*>(value.constData()));
    }
    if (const AdapterEntry* entry = adapters_.forValue(value)) {
        writeTypeByte(entry->typeByte);
        const Nested nested(*this);
        entry->adapter->writeVariant(*this, value);
        return;
    }
    throw BoxError(
        QStringLiteral("Cannot write, unknown type: %1. Did you forget to register an adapter?")
            .arg(QString::fromLatin1(type.name())));
}

// The position is kept as an index, not a pointer, because later fields may reallocate the buffer.
RecordWriter::RecordWriter(BoxWriter& writer) : writer_(writer), countAt_(writer.buffer().size()) {
    writer_.writeByte(0);
}

RecordWriter::~RecordWriter() {
    // Also runs while an exception unwinds, so the buffer must not be cut below countAt_ until
    // this object is gone. The field limit in beginField() keeps the count within one byte.
    writer_.buffer()[countAt_] = static_cast<char>(static_cast<quint8>(count_));
}

void RecordWriter::beginField(int number) {
    if (number < 0 || number > 255) {
        throw BoxError(
            QStringLiteral("Record field number %1 is out of range 0 to 255.").arg(number));
    }
    if (count_ == box::kMaxRecordFields) {
        throw BoxError(QStringLiteral("A record holds at most 255 fields."));
    }
    writer_.writeByte(static_cast<quint8>(number));
    // Counted before field() writes the value, so if that write throws, the count includes a field
    // whose value is incomplete.
    ++count_;
}

}  // namespace kv
