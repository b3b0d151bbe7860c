#pragma once

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <chrono>
#include <memory>

#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/auth/session_file.h"
#include "platform/firebase/core/firebase_core.h"
#include "platform/firebase/core/rest_transport.h"

namespace kv::firebase {

class AuthRefreshFlight;

struct AuthConfig {
    // e.g. "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1"
    QString identityToolkit;
    // e.g. "http://127.0.0.1:9099/securetoken.googleapis.com/v1"
    QString secureToken;
    // Where the saved session lives; one file per app and project.
    QString sessionFolder;
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
};

// Firebase Authentication over the Identity Toolkit and secure-token REST interfaces.
// Restores the saved session when the default app is initialised (no network). Lives
// on the thread that made it; every call must come from that thread.
class RestAuthentication final : public Authentication {
public:
    RestAuthentication(std::shared_ptr<FirebaseCore> core, AuthConfig config);
    ~RestAuthentication() override;

    std::optional<AuthUser> currentUser() const override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<AuthUser> updateDisplayName(QString displayName) override;
    QCoro::Task<QString> getIdToken(bool forceRefresh = false) override;
    QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) override;
    QCoro::Task<void> setLanguageCode(QString languageCode) override;
    QString languageCode() const override { return languageCode_; }
    Subscription authStateChanges(QObject* context, AuthStateCallback onChange) override;
    Subscription sessionExpirations(QObject* context, std::function<void()> onExpired) override;
    void expireSession(const QString& idToken) override;

    // The file of the default app's session (empty before initialisation).
    QString sessionPath() const;

    // An ID token is refreshed when it expires within this margin.
    static constexpr std::chrono::seconds kRefreshMargin{300};

private:
    // A subscriber to the auth state (`callback`) or to the session expirations.
    struct Listener {
        QPointer<QObject> context;
        bool hasContext = false;
        AuthStateCallback callback;
        std::function<void()> onExpired;
    };
    struct Listeners {
        QMap<int, Listener> entries;
        int next = 1;
    };
    void restoreSession(const FirebaseApp& app);
    QString apiKey() const;
    QCoro::Task<QByteArray> post(QString base, QString method, QByteArray body,
                                 QByteArray contentType);
    QCoro::Task<QByteArray> postJson(QString method, QJsonObject body);
    QCoro::Task<AuthUser> signInWith(QString method, QString email, QString password);
    QCoro::Task<AuthUser> lookUp(QString idToken, AuthUser fallback);
    QCoro::Task<void> refresh();
    // Replaces the session, saves or removes the file, and tells the listeners when
    // the signed-in user changed.
    void setSession(std::optional<SavedSession> session);
    void saveSession();
    // Signs out because the credential is refused, and tells the expiration listeners.
    void endExpiredSession(const QString& reason);
    int addListener(Listener listener);
    // Calls `call` with listener `id`, queued on its context, unless it has gone meanwhile.
    void deliver(int id, std::function<void(const Listener&)> call);

    std::shared_ptr<FirebaseCore> core_;
    AuthConfig config_;
    int appListener_ = 0;
    RestTransport transport_;
    std::optional<SavedSession> session_;
    QString languageCode_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    std::shared_ptr<AuthRefreshFlight> refreshing_;
    // The session expired while nobody listened for it (a refresh at start-up, before the
    // window exists): the next expiration listener hears it.
    bool unheardExpiry_ = false;
};

}  // namespace kv::firebase
