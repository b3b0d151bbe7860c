#pragma once

// The flash-sale counters of the premium subscription, in system_stats/premium_stats.

#include <QCoroTask>
#include <QVariantMap>
#include <memory>

namespace kv::firebase {
class Firestore;
}

class SystemStatsService {
public:
    static constexpr const char* kPath = "system_stats/premium_stats";
    static constexpr qint64 kFlashSaleLimit = 500;

    // The registered Firestore plugin when null.
    explicit SystemStatsService(std::shared_ptr<kv::firebase::Firestore> db = {});

    // The document's fields; 0 of 500 with the sale on when it does not exist, and 500 of
    // 500 with the sale off when it cannot be read. Never fails.
    QCoro::Task<QVariantMap> getFlashSaleStatus();
    // Counts one subscriber in a transaction (creating the document when missing), so
    // concurrent increments all count. Never fails: an error leaves the counter as it was.
    QCoro::Task<void> incrementSubscriberCount();

private:
    kv::firebase::Firestore& db() const;

    std::shared_ptr<kv::firebase::Firestore> db_;
};
