#pragma once

// Adapters encode the app's own types (records, enumerations) as box values. The store
// knows no app type: the app registers one adapter per type with a type id of 0 to 223,
// stored as the type byte id + 32.
//
// A record adapter writes numbered fields and reads them back in any order:
//
//   class MovieAdapter : public kv::TypeAdapter<Movie> {
//   public:
//       int typeId() const override { return 1; }
//       void write(kv::BoxWriter& writer, const Movie& m) const override {
//           kv::RecordWriter record(writer);       // field count is filled in at the end
//           record.field(0, m.id).field(1, m.category).field(17, m.updatedAt);
//       }
//       Movie read(kv::BoxReader& reader) const override {
//           const kv::RecordFields f = reader.readRecord();  // last duplicate wins
//           return Movie{f.get<QString>(0),                  // required: throws if absent
//                        f.getOr<PosterCategory>(1, PosterCategory::movies),
//                        f.optional<QDateTime>(17)};         // std::optional
//       }
//   };
//
// A field value may be any box value (box_values.h) or a value of another registered
// adapter (nested records and enumerations carry their own type byte). Enumerations
// stored as their index byte use EnumAdapter (enum_adapter.h).

#include <QMetaType>
#include <QVariant>

#include "platform/box/box_error.h"

namespace kv {

class BoxReader;
class BoxWriter;

// The untyped face of an adapter, used by the registry and the value codec. Derive from
// TypeAdapter<T>, not from this class.
class TypeAdapterBase {
public:
    virtual ~TypeAdapterBase() = default;
    TypeAdapterBase(const TypeAdapterBase&) = delete;
    TypeAdapterBase& operator=(const TypeAdapterBase&) = delete;

    [[nodiscard]] virtual int typeId() const = 0;
    // The C++ type the adapter writes and reads.
    [[nodiscard]] QMetaType valueType() const { return valueType_; }
    // Whether a value of another type belongs to this adapter's type (a subtype). Tried in
    // registration order when no adapter is registered for the value's exact type.
    [[nodiscard]] virtual bool accepts(const QVariant& value) const {
        Q_UNUSED(value);
        return false;
    }

    [[nodiscard]] virtual QVariant readVariant(BoxReader& reader) const = 0;
    // Reads one payload as readVariant does, throwing what it throws, and drops the value.
    // Opening a box checks every value through a checking reader, whose records hand out
    // empty values (see RecordFields): a record adapter's read serves as its check. An
    // adapter that can tell faster overrides it.
    virtual void check(BoxReader& reader) const { (void)readVariant(reader); }
    virtual void writeVariant(BoxWriter& writer, const QVariant& value) const = 0;

protected:
    explicit TypeAdapterBase(QMetaType valueType) : valueType_(valueType) {}

private:
    QMetaType valueType_;
};

template <typename T>
class TypeAdapter : public TypeAdapterBase {
public:
    using Value = T;
    TypeAdapter() : TypeAdapterBase(QMetaType::fromType<T>()) {}

    // Reads the payload (after the type byte); throws BoxError on bad data.
    [[nodiscard]] virtual T read(BoxReader& reader) const = 0;
    // Writes the payload (the type byte is already written).
    virtual void write(BoxWriter& writer, const T& value) const = 0;

    QVariant readVariant(BoxReader& reader) const override {
        return QVariant::fromValue(read(reader));
    }
    void check(BoxReader& reader) const override { (void)read(reader); }
    // An adapter that accepts() other types overrides this to convert them.
    void writeVariant(BoxWriter& writer, const QVariant& value) const override {
        if (value.metaType() != valueType()) {
            throw BoxError(QStringLiteral("Adapter for typeId %1 cannot write a %2.")
                               .arg(typeId())
                               .arg(QString::fromLatin1(value.metaType().name())));
        }
        write(writer, *static_cast<const T*>(value.constData()));
    }
};

}  // namespace kv
