/*
 * Keeps a store's adapters in a table that is replaced as a whole at each registration.
 * registerAdapter checks the app's id and shifts it to its type byte; add() copies the current
 * table, extends the copy and swaps it in under the mutex. Lookups need no lock, as they run on a
 * snapshot, and the entry pointers they return hold only while that table is kept alive.
 */
#include "platform/box/adapter_registry.h"

#include "platform/box/box_format.h"
#include "platform/box/builtin_adapters.h"

namespace kv {

const AdapterEntry* AdapterTable::forType(QMetaType type) const {
    const auto it = byType_.constFind(type.id());
    return it == byType_.cend() ? nullptr : &byTypeByte_[*it];
}

const AdapterEntry* AdapterTable::forValue(const QVariant& value) const {
    if (const AdapterEntry* exact = forType(value.metaType())) return exact;
    for (quint8 typeByte : order_) {
        const AdapterEntry& entry = byTypeByte_[typeByte];
        if (entry.adapter->accepts(value)) return &entry;
    }
    return nullptr;
}

AdapterRegistry::AdapterRegistry() : table_(std::make_shared<AdapterTable>()) {
    // Built-ins sit at their own type bytes and come first in the search order.
    add(static_cast<quint8>(box::ValueType::DateTime), std::make_shared<box::DateTimeAdapter>());
    add(static_cast<quint8>(box::ValueType::LocalDateTime),
        std::make_shared<box::LocalDateTimeAdapter>());
    add(static_cast<quint8>(box::ValueType::BigInteger),
        std::make_shared<box::BigIntegerAdapter>());
}

void AdapterRegistry::registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter) {
    if (!adapter) throw BoxError(QStringLiteral("Cannot register a null adapter."));
    const int typeId = adapter->typeId();
    // Checked before the cast to quint8 below, where an id too large would wrap round onto another
    // adapter's type byte.
    if (typeId < 0 || typeId > box::kMaxAdapterTypeId) {
        throw BoxError(QStringLiteral("TypeId %1 not allowed.").arg(typeId));
    }
    add(static_cast<quint8>(typeId + box::kAdapterTypeBase), std::move(adapter));
}

bool AdapterRegistry::isRegistered(int typeId) const {
    if (typeId < 0 || typeId > box::kMaxAdapterTypeId) return false;
    return snapshot()->forTypeByte(static_cast<quint8>(typeId + box::kAdapterTypeBase)) != nullptr;
}

std::shared_ptr<const AdapterTable> AdapterRegistry::snapshot() const {
    QMutexLocker lock(&mutex_);
    return table_;
}

void AdapterRegistry::add(quint8 typeByte, std::shared_ptr<const TypeAdapterBase> adapter) {
    QMutexLocker lock(&mutex_);
    // Tested under the same lock as the swap, so two threads cannot both take one type byte.
    if (table_->byTypeByte_[typeByte].adapter) {
        throw BoxError(QStringLiteral("There is already a TypeAdapter for typeId %1.")
                           .arg(int(typeByte) - box::kAdapterTypeBase));
    }
    // Copy on write: snapshots handed out earlier stay valid and unchanged.
    auto next = std::make_shared<AdapterTable>(*table_);
    // Read before the next line moves `adapter` away.
    const int metaTypeId = adapter->valueType().id();
    next->byTypeByte_[typeByte] = AdapterEntry{typeByte, std::move(adapter)};
    // A second adapter for the same value type leaves exact lookups with the first; it can still
    // be found by its own type byte.
    if (!next->byType_.contains(metaTypeId)) next->byType_.insert(metaTypeId, typeByte);
    next->order_.push_back(typeByte);
    table_ = std::move(next);
}

}  // namespace kv
