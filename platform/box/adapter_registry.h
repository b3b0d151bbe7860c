#pragma once

#include <QHash>
#include <QMutex>
#include <array>
#include <memory>
#include <vector>

#include "platform/box/type_adapter.h"

namespace kv {

struct AdapterEntry {
    quint8 typeByte = 0;
    std::shared_ptr<const TypeAdapterBase> adapter;
};

// An immutable view of the registered adapters. Reader and writer hold one for a whole
// operation, so registering on another thread never races a decode.
class AdapterTable {
public:
    [[nodiscard]] const AdapterEntry* forTypeByte(quint8 typeByte) const {
        const auto& entry = byTypeByte_[typeByte];
        return entry.adapter ? &entry : nullptr;
    }
    // The first adapter registered for exactly `type`.
    [[nodiscard]] const AdapterEntry* forType(QMetaType type) const;
    // The exact adapter for the value's type, else the first, in registration order, that
    // accepts it.
    [[nodiscard]] const AdapterEntry* forValue(const QVariant& value) const;

private:
    friend class AdapterRegistry;
    std::array<AdapterEntry, 256> byTypeByte_{};
    QHash<int, quint8> byType_;
    std::vector<quint8> order_;
};

// The adapters of one store: the built-in date-time (18), date-time without zone (16) and
// big integer (17), then the app's in registration order. Thread-safe.
class AdapterRegistry {
public:
    AdapterRegistry();

    // Throws BoxError "TypeId <n> not allowed." outside 0 to 223, and an error naming the id
    // when it is taken.
    void registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter);
    [[nodiscard]] bool isRegistered(int typeId) const;
    [[nodiscard]] std::shared_ptr<const AdapterTable> snapshot() const;

private:
    void add(quint8 typeByte, std::shared_ptr<const TypeAdapterBase> adapter);

    mutable QMutex mutex_;
    std::shared_ptr<const AdapterTable> table_;
};

}  // namespace kv
