#pragma once

// Our Firebase clients pointed at the running local cloud (the Authentication emulator and
// devcloud), with the session kept in a temporary folder and everything outside users/{uid}
// in a devcloud namespace of the test's own.

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "platform/firebase/auth/rest_authentication.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/firestore/rest_firestore.h"
#include "tests/support/cloud_env.h"

namespace kv::test {

struct HttpResult {
    int status = 0;
    QJsonObject json;
};

// One plain HTTP call (for the emulator's and devcloud's test controls).
QCoro::Task<HttpResult> httpCall(QByteArray verb, QUrl url, QJsonObject body = {});

class CloudClients {
public:
    // Null when the test runs without the cloud fixture.
    static std::unique_ptr<CloudClients> start(const QString& namespacePrefix);
    // Clients of another process in namespace `base`, over the session kept in
    // `sessionFolder` (a test's sessionFolder()): its user is signed in here too. Empty: a
    // session folder of its own.
    static std::unique_ptr<CloudClients> join(const QUrl& base, const QString& sessionFolder);

    CloudEnv env;
    QUrl base;  // the test's devcloud namespace
    QTemporaryDir folder;
    std::shared_ptr<kv::firebase::LocalFirebaseCore> core;
    std::shared_ptr<kv::firebase::RestAuthentication> auth;
    std::shared_ptr<kv::firebase::RestFirestore> db;

    kv::firebase::FirebaseOptions options() const;
    kv::firebase::AuthConfig authConfig() const;
    [[nodiscard]] QString sessionFolder() const;
    // Another run of the program: a new core and clients over the same session folder.
    struct Restart {
        std::shared_ptr<kv::firebase::LocalFirebaseCore> core;
        std::shared_ptr<kv::firebase::RestAuthentication> auth;
        std::shared_ptr<kv::firebase::RestFirestore> db;
    };
    Restart restart() const;
    // Firestore clients with their own token source, e.g. for a second account.
    std::shared_ptr<kv::firebase::RestFirestore> firestoreFor(
        std::shared_ptr<kv::firebase::RestAuthentication> auth,
        std::shared_ptr<kv::firebase::FirebaseCore> core) const;

    static QString uniqueEmail(const QString& prefix);
    // devcloud's test controls of the namespace: POST /users/<uid> {"role": "dj"}, ...
    QCoro::Task<HttpResult> admin(QByteArray verb, QString route, QJsonObject body = {}) const;
    // A COMPLETED payment result of `uid` for `itemId`, as the backend writes it after an
    // STK push: what devcloud wants before it takes a complete purchase, premium or a
    // flash-sale subscriber from that user.
    QCoro::Task<HttpResult> completedPayment(QString uid, QString itemId) const;
    // The e-mail action codes the emulator has sent.
    QCoro::Task<QJsonArray> oobCodes() const;

private:
    QString joinedSession_;  // the session folder of another process, when joined
};

}  // namespace kv::test
