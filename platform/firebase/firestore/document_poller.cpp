/*
 * Polls one document and reports a snapshot when it differs from the last one reported. start()
 * runs the first poll() at once; each poll reads, reports and then arms the timer for the next, so
 * with a single start() reads do not overlap. stop(), a refusal or a vanished database client ends
 * the chain, because the timer is not armed again.
 */
#include "platform/firebase/firestore/document_poller.h"

#include "platform/async/async.h"
#include "platform/firebase/core/rest_transport.h"
#include "platform/firebase/firestore/rest_firestore.h"

namespace kv::firebase {

DocumentPoller::DocumentPoller(std::weak_ptr<RestFirestore> db, QString path,
                               std::chrono::milliseconds interval,
                               Firestore::SnapshotCallback onSnapshot,
                               Firestore::ErrorCallback onError, QObject* context)
    : QObject(context),
      db_(std::move(db)),
      path_(std::move(path)),
      onSnapshot_(std::move(onSnapshot)),
      onError_(std::move(onError)) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this,
            [this] { kv::detach(QStringLiteral("Document snapshot poll"), poll()); });
}

DocumentPoller::~DocumentPoller() {
    stop();
}

void DocumentPoller::start() {
    kv::detach(QStringLiteral("Document snapshot poll"), poll());
}

void DocumentPoller::stop() {
    // Set before the abort, so poll() leaves without a callback when the aborted read resumes it.
    stopped_ = true;
    timer_.stop();
    if (inFlight_) inFlight_->abort();
}

bool DocumentPoller::endsStream(const FirestoreException& error) {
    const QString& code = error.code();
    return code == QLatin1String("permission-denied") || code == QLatin1String("unauthenticated") ||
           code == QLatin1String("invalid-argument") || code == QLatin1String("no-app");
}

QCoro::Task<void> DocumentPoller::poll() {
    if (stopped_) co_return;
    // Held for the whole read, so the client cannot go away during the await.
    auto db = db_.lock();
    if (!db) co_return;
    QPointer<DocumentPoller> self(this);
    auto handle = std::make_shared<RequestHandle>();
    inFlight_ = handle;

    std::optional<DocumentSnapshot> snapshot;
    std::optional<FirestoreException> failure;
    try {
        snapshot = co_await db->readDocument(path_, QString(), handle);
    } catch (const FirestoreException& e) {
        failure = e;
    } catch (const FirebaseException& e) {
        // Keeps the code, so endsStream() still recognises one such as "no-app".
        failure = FirestoreException(e.code(), e.message());
    }
    // The poller may have been destroyed during the await, so `self` is tested before a member is
    // touched.
    if (!self || stopped_) co_return;
    inFlight_.reset();

    if (failure && endsStream(*failure)) {
        stopped_ = true;
        if (onError_) onError_(*failure);
        co_return;
    }
    if (snapshot && (!last_ || *last_ != *snapshot)) {
        last_ = snapshot;
        // The callback may cancel the subscription, or destroy the context and with it
        // this poller.
        if (onSnapshot_) onSnapshot_(*snapshot);
        if (!self || stopped_) co_return;
    }
    // Also reached after an unchanged read and after a passing failure such as "unavailable";
    // neither is reported.
    timer_.start();
}

}  // namespace kv::firebase
