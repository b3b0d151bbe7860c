/*
 * Signs users in over REST, keeps the one current session in memory with a copy on disk, and hands
 * out ID tokens. A sign-in posts the credentials, fetches the profile and then passes a complete
 * session to setSession, which saves it and queues events to the listeners. getIdToken answers
 * from the session and goes through refresh when the token is near its end; callers that arrive
 * during a refresh share its result. Because coroutines can be suspended while the user signs out
 * or changes, code that resumes checks the session again before writing to it.
 */
#include "platform/firebase/auth/rest_authentication.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <utility>

#include "platform/firebase/auth/auth_errors.h"
#include "platform/firebase/auth/jwt_claims.h"
#include "platform/firebase/core/json_read.h"
#include "platform/log/log.h"

namespace kv::firebase {

// One token refresh that every caller asking meanwhile waits for.
class AuthRefreshFlight : public QObject {
    Q_OBJECT
public:
    // Set before finished() is emitted, so a resumed waiter can read it at once; null means the
    // refresh succeeded.
    std::exception_ptr error;
signals:
    void finished();
};

namespace {

// Makes a name usable as part of a file name: "[DEFAULT]" becomes "_DEFAULT_".
QString safeName(QString text) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

// Turns a lifetime in seconds, sent as text, into a UTC moment: "1800" gives half an hour from
// now. Text that is not a number counts as one hour.
QDateTime expiryFrom(simdjson::dom::element reply, std::string_view key) {
    bool ok = false;
    const qint64 seconds = json::text(reply, key).toLongLong(&ok);
    return QDateTime::currentDateTimeUtc().addSecs(ok ? seconds : 3600);
}

// Zero, negative or unreadable text gives an invalid QDateTime, which stands for an unknown time.
QDateTime msTime(const QString& text) {
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    return ok && ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

// Being [[noreturn]], it lets callers use session_ directly after a failed check without a return
// of their own.
[[noreturn]] void noCurrentUser() {
    throw AuthException(QStringLiteral("no-current-user"),
                        QStringLiteral("No user currently signed in."));
}

// These mean the saved credential is dead: the user has to sign in again.
bool endsSession(const AuthException& error) {
    const QString& code = error.code();
    // Other codes leave the session in place, so a refresh that failed for another reason can be
    // tried again later.
    return code == QLatin1String("user-token-expired") ||
           code == QLatin1String("invalid-user-token") || code == QLatin1String("user-disabled") ||
           code == QLatin1String("user-not-found");
}

}  // namespace

RestAuthentication::RestAuthentication(std::shared_ptr<FirebaseCore> core, AuthConfig config)
    : core_(std::move(core)), config_(std::move(config)), transport_(config_.requestTimeout) {
    // Covers an app created later, while the check below covers one that already exists. The
    // lambda captures this, so the handle is kept for the destructor to remove.
    appListener_ = core_->addAppListener([this](const FirebaseApp& app) {
        if (app.name == QLatin1String(kDefaultAppName)) restoreSession(app);
    });
    if (auto app = core_->app()) restoreSession(*app);
}

// The core is shared and may live on, so it must not keep a listener that points to this object.
RestAuthentication::~RestAuthentication() {
    core_->removeAppListener(appListener_);
}

// For the default app and a project "my-app" the file name is "_DEFAULT__my-app.session.json".
QString RestAuthentication::sessionPath() const {
    auto app = core_->app();
    if (!app) return {};
    return QDir(config_.sessionFolder)
        .filePath(QStringLiteral("%1_%2.session.json")
                      .arg(safeName(app->name), safeName(app->options.projectId)));
}

// The path comes from core_->app(), not from the argument, so the core must already know the
// default app when this runs. Without a usable file the current session stays as it is; otherwise
// setSession also tells the listeners about the restored user.
void RestAuthentication::restoreSession(const FirebaseApp&) {
    auto saved = SessionFile(sessionPath()).load();
    if (!saved) return;
    setSession(std::move(saved));
}

QString RestAuthentication::apiKey() const {
    return core_->defaultApp().options.apiKey;
}

// defaultApp() is called only for its exception: asking for the user before initialisation is an
// error, not the same as being signed out.
std::optional<AuthUser> RestAuthentication::currentUser() const {
    (void)core_->defaultApp();
    if (!session_) return std::nullopt;
    return session_->user;
}

// Parameters are taken by value because the coroutine may be suspended after the caller's own
// strings are gone.
QCoro::Task<QByteArray> RestAuthentication::post(QString base, QString method, QByteArray body,
                                                 QByteArray contentType) {
    QUrl url(base + QLatin1Char('/') + method);
    setQuery(url, {{QStringLiteral("key"), apiKey()}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!languageCode_.isEmpty()) request.setRawHeader("X-Firebase-Locale", languageCode_.toUtf8());
    const HttpResponse response =
        co_await transport_.send(request, QByteArrayLiteral("POST"), body);
    // Failures leave as exceptions, so callers parse only the body of a successful reply.
    if (!response.ok()) throw authError(response);
    co_return response.body;
}

QCoro::Task<QByteArray> RestAuthentication::postJson(QString method, QJsonObject body) {
    co_return co_await post(config_.identityToolkit, method,
                            QJsonDocument(body).toJson(QJsonDocument::Compact),
                            QByteArrayLiteral("application/json"));
}

// Completes the profile after a sign-in. uid, email and display name keep their fallback value
// when the reply lacks them; a failed request or an empty user list gives the whole fallback back.
QCoro::Task<AuthUser> RestAuthentication::lookUp(QString idToken, AuthUser fallback) {
    QByteArray body;
    try {
        QJsonObject request;
        request.insert(QStringLiteral("idToken"), idToken);
        body = co_await postJson(QStringLiteral("accounts:lookup"), request);
    } catch (const AuthException&) {
        // The sign-in itself succeeded; the profile details can wait for a later look-up.
        co_return fallback;
    }
    // The simdjson elements below point into this parser's document, so it has to outlive them.
    simdjson::dom::parser parser;
    auto root = json::parse(parser, body);
    auto users = root ? json::member(*root, "users") : std::nullopt;
    simdjson::dom::array list;
    // get() returns an error code, where non-zero means failure. The order matters: list is filled
    // by the second test and measured by the third, which also guarantees that entry 0 exists
    // below.
    if (!users || users->get_array().get(list) || list.size() == 0) co_return fallback;
    const simdjson::dom::element entry = list.at(0).value_unsafe();
    AuthUser user = fallback;
    user.uid = json::text(entry, "localId", fallback.uid);
    user.email = json::text(entry, "email", fallback.email);
    user.displayName = json::text(entry, "displayName", fallback.displayName);
    user.photoUrl = json::text(entry, "photoUrl");
    user.phoneNumber = json::text(entry, "phoneNumber");
    bool verified = false;
    // Only a real boolean replaces the fallback's flag; a missing or differently typed value
    // leaves it alone.
    if (auto flag = json::member(entry, "emailVerified"); flag && !flag->get_bool().get(verified)) {
        user.emailVerified = verified;
    }
    user.creationTime = msTime(json::text(entry, "createdAt"));
    user.lastSignInTime = msTime(json::text(entry, "lastLoginAt"));
    co_return user;
}

// Sign-up and sign-in share this path and differ only in the endpoint name.
QCoro::Task<AuthUser> RestAuthentication::signInWith(QString method, QString email,
                                                     QString password) {
    QJsonObject request;
    request.insert(QStringLiteral("email"), email);
    request.insert(QStringLiteral("password"), password);
    request.insert(QStringLiteral("returnSecureToken"), true);
    const QByteArray body = co_await postJson(method, request);
    simdjson::dom::parser parser;
    auto root = json::parse(parser, body);
    if (!root)
        throw AuthException(QStringLiteral("internal-error"), QStringLiteral("Unexpected reply"));
    SavedSession session;
    session.user.uid = json::text(*root, "localId");
    session.user.email = json::text(*root, "email", email);
    session.user.displayName = json::text(*root, "displayName");
    session.idToken = json::text(*root, "idToken");
    session.refreshToken = json::text(*root, "refreshToken");
    session.idTokenExpiry = expiryFrom(*root, "expiresIn");
    // The uid tells users apart, the ID token is needed for the look-up and the refresh token for
    // later renewals, so a reply without one of them is refused before the current session is
    // touched.
    if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty()) {
        throw AuthException(QStringLiteral("internal-error"), QStringLiteral("Unexpected reply"));
    }
    // The new session stays local during the look-up. Any previous one remains current until
    // setSession swaps them, and listeners get the user with the profile already filled in.
    session.user = co_await lookUp(session.idToken, session.user);
    setSession(session);
    co_return session.user;
}

QCoro::Task<AuthUser> RestAuthentication::createUserWithEmailAndPassword(QString email,
                                                                         QString password) {
    co_return co_await signInWith(QStringLiteral("accounts:signUp"), std::move(email),
                                  std::move(password));
}

QCoro::Task<AuthUser> RestAuthentication::signInWithEmailAndPassword(QString email,
                                                                     QString password) {
    co_return co_await signInWith(QStringLiteral("accounts:signInWithPassword"), std::move(email),
                                  std::move(password));
}

// Purely local: it drops the session and its file without sending a request.
QCoro::Task<void> RestAuthentication::signOut() {
    (void)core_->defaultApp();
    setSession(std::nullopt);
    co_return;
}

QCoro::Task<void> RestAuthentication::sendPasswordResetEmail(QString email) {
    QJsonObject request;
    request.insert(QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET"));
    request.insert(QStringLiteral("email"), email);
    co_await postJson(QStringLiteral("accounts:sendOobCode"), request);
}

QCoro::Task<void> RestAuthentication::sendEmailVerification() {
    // Throws no-current-user when nobody is signed in, so no request goes out in that case.
    const QString token = co_await getIdToken(false);
    QJsonObject request;
    request.insert(QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL"));
    request.insert(QStringLiteral("idToken"), token);
    co_await postJson(QStringLiteral("accounts:sendOobCode"), request);
}

QCoro::Task<AuthUser> RestAuthentication::updateDisplayName(QString displayName) {
    const QString token = co_await getIdToken(false);
    // Read after the await above, since the session may have changed while the token was being
    // renewed. It is compared again once the update has returned.
    const QString uid = session_ ? session_->user.uid : QString();
    QJsonObject request;
    request.insert(QStringLiteral("idToken"), token);
    request.insert(QStringLiteral("displayName"), displayName);
    request.insert(QStringLiteral("returnSecureToken"), true);
    const QByteArray body = co_await postJson(QStringLiteral("accounts:update"), request);
    // Signed out, or another user signed in, while the request ran.
    if (!session_ || session_->user.uid != uid) noCurrentUser();
    simdjson::dom::parser parser;
    if (auto root = json::parse(parser, body)) {
        session_->user.displayName = json::text(*root, "displayName", displayName);
        const QString idToken = json::text(*root, "idToken");
        const QString refreshToken = json::text(*root, "refreshToken");
        // The tokens and their expiry change together. If either token is missing from the reply,
        // the old set stays.
        if (!idToken.isEmpty() && !refreshToken.isEmpty()) {
            session_->idToken = idToken;
            session_->refreshToken = refreshToken;
            session_->idTokenExpiry = expiryFrom(*root, "expiresIn");
        }
    }
    // The uid is the same, so saveSession is enough; setSession would not send an event either.
    saveSession();
    co_return AuthUser(session_->user);
}

// The first caller sends the request and the others wait for its result. This keeps overlapping
// getIdToken calls from spending the refresh token several times.
QCoro::Task<void> RestAuthentication::refresh() {
    if (refreshing_) {
        // The waiter holds its own reference, because refreshing_ is reset before the signal is
        // emitted.
        auto flight = refreshing_;
        co_await qCoro(flight.get(), &AuthRefreshFlight::finished);
        if (flight->error) std::rethrow_exception(flight->error);
        co_return;
    }
    if (!session_) noCurrentUser();
    auto flight = std::make_shared<AuthRefreshFlight>();
    // Published before the first co_await, so a caller that arrives while the request runs finds
    // it.
    refreshing_ = flight;
    // Remembers whose token is being renewed. If that user has signed out or been replaced when
    // the reply comes, the new tokens are not stored.
    const QString uid = session_->user.uid;
    const QByteArray form =
        encodeQuery({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                     {QStringLiteral("refresh_token"), session_->refreshToken}});
    try {
        const QByteArray body =
            co_await post(config_.secureToken, QStringLiteral("token"), form,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        simdjson::dom::parser parser;
        auto root = json::parse(parser, body);
        const QString idToken = root ? json::text(*root, "id_token") : QString();
        const QString refreshToken = root ? json::text(*root, "refresh_token") : QString();
        if (idToken.isEmpty() || refreshToken.isEmpty()) {
            throw AuthException(QStringLiteral("internal-error"),
                                QStringLiteral("Unexpected token reply"));
        }
        if (session_ && session_->user.uid == uid) {
            session_->idToken = idToken;
            session_->refreshToken = refreshToken;
            session_->idTokenExpiry = expiryFrom(*root, "expires_in");
            saveSession();
        }
    } catch (const AuthException& e) {
        // Kept rather than thrown here, because the waiters must be woken before this caller
        // leaves with the error.
        flight->error = std::current_exception();
        if (endsSession(e) && session_ && session_->user.uid == uid) endExpiredSession(e.code());
    } catch (...) {
        flight->error = std::current_exception();
    }
    // Reset before emitting: a waiter that resumes and asks for another refresh must start a new
    // one, not wait for a signal that has already fired.
    refreshing_.reset();
    emit flight->finished();
    if (flight->error) std::rethrow_exception(flight->error);
}

QCoro::Task<QString> RestAuthentication::getIdToken(bool forceRefresh) {
    (void)core_->defaultApp();
    if (!session_) noCurrentUser();
    // The margin moves the deadline forward. With 300 seconds, at 12:00 a token that ends at 12:04
    // is renewed and one that ends at 12:06 is returned as it is.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(kRefreshMargin.count());
    if (forceRefresh || session_->idToken.isEmpty() || !session_->idTokenExpiry.isValid() ||
        session_->idTokenExpiry <= soon) {
        co_await refresh();
        // A refresh can succeed although the user signed out while it ran, so the session is
        // checked again.
        if (!session_) noCurrentUser();
    }
    // A copy on purpose: QCoro 0.8 moves from any lvalue handed to co_return.
    co_return QString(session_->idToken);
}

QCoro::Task<IdTokenResult> RestAuthentication::getIdTokenResult(bool forceRefresh) {
    co_return idTokenResultFor(co_await getIdToken(forceRefresh));
}

QCoro::Task<void> RestAuthentication::setLanguageCode(QString languageCode) {
    (void)core_->defaultApp();
    languageCode_ = std::move(languageCode);
    co_return;
}

// A failed save is logged and not passed on, so a full disk, for example, does not turn a
// successful sign-in into an error.
void RestAuthentication::saveSession() {
    if (!session_) return;
    try {
        SessionFile(sessionPath()).save(*session_);
    } catch (const std::exception& e) {
        // Signed in for this run only; the reason holds no secret.
        kv::log(QStringLiteral("⚠️ Firebase Auth: session not saved: %1")
                    .arg(QString::fromUtf8(e.what())));
    }
}

// Memory and file are updated before any event is queued. Events depend on the uid alone, with an
// empty one for signed out: going from "a" to "b" or to nobody is announced, while new tokens for
// "a" are only saved.
void RestAuthentication::setSession(std::optional<SavedSession> session) {
    const QString before = session_ ? session_->user.uid : QString();
    session_ = std::move(session);
    if (session_) {
        unheardExpiry_ = false;  // a sign-in since makes an old expiry moot
        saveSession();
    } else {
        SessionFile(sessionPath()).remove();
    }
    const QString after = session_ ? session_->user.uid : QString();
    if (before == after) return;
    // One snapshot goes to all listeners, so a queued callback reports the user as of this change
    // even if the session changes again before it runs.
    const std::optional<AuthUser> user = currentUser();
    for (int id : listeners_->entries.keys()) {
        // Subscribers to expirations have no state callback and are passed over.
        if (!listeners_->entries.value(id).callback) continue;
        deliver(id, [user](const Listener& listener) { listener.callback(user); });
    }
}

void RestAuthentication::endExpiredSession(const QString& reason) {
    // The reason is an error code or a fixed text, never a token.
    kv::log(QStringLiteral("⚠️ Firebase Auth: the saved sign-in is no longer accepted (%1); "
                           "signed out")
                .arg(reason));
    setSession(std::nullopt);
    // After the sign-out event, so a listener of both sees the user gone first.
    bool heard = false;
    for (int id : listeners_->entries.keys()) {
        if (!listeners_->entries.value(id).onExpired) continue;
        deliver(id, [](const Listener& listener) { listener.onExpired(); });
        heard = true;
    }
    // With no subscriber registered, the event is remembered for the next call of
    // sessionExpirations.
    unheardExpiry_ = !heard;
}

// Acts only if the refused token is still the current one. A late refusal of a token that has
// since been renewed must not sign the user out.
void RestAuthentication::expireSession(const QString& idToken) {
    if (!session_ || idToken.isEmpty() || session_->idToken != idToken) return;
    endExpiredSession(QStringLiteral("a refreshed ID token was refused"));
}

void RestAuthentication::deliver(int id, std::function<void(const Listener&)> call) {
    // value() returns a copy, which this reference keeps alive to the end of the function. An
    // unknown id gives a default Listener, and the queued call then finds no entry.
    const Listener& listener = listeners_->entries.value(id);
    // hasContext separates "no context given", which runs on the application object, from "context
    // destroyed", which yields null and drops the event.
    QObject* target = listener.hasContext ? listener.context.data() : QCoreApplication::instance();
    if (!target) return;
    // Queued even on the same thread, so callbacks do not run in the middle of a session change.
    // The lambda holds the table weakly and not this, so it does nothing once the table has gone.
    QMetaObject::invokeMethod(
        target,
        [weak = std::weak_ptr<Listeners>(listeners_), id, call = std::move(call)] {
            auto listeners = weak.lock();
            if (!listeners) return;
            auto found = listeners->entries.find(id);
            if (found == listeners->entries.end()) return;
            if (found->hasContext && !found->context) return;
            // Copy: the callback may cancel its own subscription.
            const Listener current = *found;
            call(current);
        },
        Qt::QueuedConnection);
}

int RestAuthentication::addListener(Listener listener) {
    // Ids are not reused, so an event queued for a cancelled subscription cannot reach a newer
    // one.
    const int id = listeners_->next++;
    listeners_->entries.insert(id, std::move(listener));
    return id;
}

Subscription RestAuthentication::authStateChanges(QObject* context, AuthStateCallback onChange) {
    (void)core_->defaultApp();
    const int id = addListener(Listener{context, context != nullptr, std::move(onChange), {}});
    const std::optional<AuthUser> user = currentUser();
    // A new subscriber first hears the present state, also when nobody is signed in.
    deliver(id, [user](const Listener& listener) { listener.callback(user); });
    // The weak pointer lets the Subscription outlive this object; cancelling then does nothing.
    return Subscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (auto listeners = weak.lock()) listeners->entries.remove(id);
    });
}

Subscription RestAuthentication::sessionExpirations(QObject* context,
                                                    std::function<void()> onExpired) {
    // No default app is needed yet: nothing can expire before a session exists.
    const int id = addListener(Listener{context, context != nullptr, {}, std::move(onExpired)});
    // Reads and clears the flag in one step, so a missed expiry is passed to one subscriber only.
    if (std::exchange(unheardExpiry_, false))
        deliver(id, [](const Listener& listener) { listener.onExpired(); });
    return Subscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (auto listeners = weak.lock()) listeners->entries.remove(id);
    });
}

}  // namespace kv::firebase

#include "rest_authentication.moc"
