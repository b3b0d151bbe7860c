#pragma once

#include <type_traits>

#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"
#include "platform/box/type_adapter.h"

namespace kv {

// An enumeration stored as one byte, its index in declaration order (the enumerators must
// be 0, 1, 2, ... in that order). A byte with no enumerator reads as `fallback`.
//
//   class PosterCategoryAdapter : public kv::EnumAdapter<PosterCategory> {
//   public:
//       PosterCategoryAdapter() : EnumAdapter(31, 3, PosterCategory::movies) {}
//   };
template <typename E>
requires std::is_enum_v<E>
class EnumAdapter : public TypeAdapter<E> {
public:
    EnumAdapter(int typeId, int valueCount, E fallback)
        : typeId_(typeId), valueCount_(valueCount), fallback_(fallback) {}

    int typeId() const override { return typeId_; }
    E read(BoxReader& reader) const override {
        const quint8 index = reader.readByte();
        return index < valueCount_ ? static_cast<E>(index) : fallback_;
    }
    void write(BoxWriter& writer, const E& value) const override {
        writer.writeByte(static_cast<quint8>(value));
    }

private:
    int typeId_;
    int valueCount_;
    E fallback_;
};

}  // namespace kv
