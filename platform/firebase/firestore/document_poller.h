#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/firebase/firestore/firestore.h"

namespace kv::firebase {

class RestFirestore;
class RequestHandle;

// Reads one document again and again and reports what changed. A child of the
// subscriber's context object, so it ends with it; one read at a time.
class DocumentPoller : public QObject {
    Q_OBJECT
public:
    DocumentPoller(std::weak_ptr<RestFirestore> db, QString path,
                   std::chrono::milliseconds interval, Firestore::SnapshotCallback onSnapshot,
                   Firestore::ErrorCallback onError, QObject* context);
    ~DocumentPoller() override;

    void start();
    // No callback runs after this; a read under way is aborted.
    void stop();

private:
    QCoro::Task<void> poll();
    static bool endsStream(const FirestoreException& error);

    std::weak_ptr<RestFirestore> db_;
    QString path_;
    Firestore::SnapshotCallback onSnapshot_;
    Firestore::ErrorCallback onError_;
    QTimer timer_;
    std::shared_ptr<RequestHandle> inFlight_;
    std::optional<DocumentSnapshot> last_;
    bool stopped_ = false;
};

}  // namespace kv::firebase
