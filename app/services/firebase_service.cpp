/*
 * Signs users up and in through Firebase Authentication and keeps a matching document under
 * users/<uid> in Firestore. Plugins passed to the constructor are used first; otherwise the
 * registry is asked at each call. The sign-up, sign-in and password reset calls log a failure and
 * rethrow the same exception, so callers still see its original type. Google sign-in differs: a
 * failed initialization is only logged, and a failed or cancelled account choice gives an empty
 * result.
 */
#include "app/services/firebase_service.h"

#include <QVariantMap>
#include <stdexcept>

#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/auth/google_sign_in.h"
#include "platform/firebase/field_value.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::Authentication;
using kv::firebase::FieldValue;
using kv::firebase::Firestore;
using kv::firebase::GoogleAccount;
using kv::firebase::GoogleSignIn;

namespace {

void logFailure(const char* prefix, std::exception_ptr error) {
    kv::log(QString::fromUtf8(prefix) + kv::describeException(error));
}

// The sign-in's stamp: an update, so a user without a document does not get a partial one.
QCoro::Task<void> stampLastLogin(std::shared_ptr<Firestore> firestore, QString uid) {
    // Thrown inside the coroutine, so a missing Firestore plugin fails this task and not the
    // sign-in.
    if (!firestore) throw kv::MissingPluginException(QString::fromUtf8(Firestore::kInterfaceName));
    QVariantMap stamp;
    stamp.insert(QStringLiteral("lastLogin"), FieldValue::serverTimestamp());
    co_await firestore->updateDocument(QStringLiteral("users/") + uid, std::move(stamp));
}

}  // namespace

FirebaseService& FirebaseService::instance() {
    // Built on the first call and shared by the whole process; C++ makes this initialization
    // thread-safe.
    static FirebaseService _instance;
    return _instance;
}

FirebaseService::FirebaseService(std::shared_ptr<Authentication> auth,
                                 std::shared_ptr<Firestore> firestore)
    : auth_(std::move(auth)), firestore_(std::move(firestore)) {}

Authentication& FirebaseService::auth() const {
    return auth_ ? *auth_ : kv::PluginRegistry::instance().get<Authentication>();
}

std::shared_ptr<Firestore> FirebaseService::firestore() const {
    // Unlike auth(), this can give null when no plugin is registered, so users of the result test
    // it before use.
    return firestore_ ? firestore_ : kv::PluginRegistry::instance().find<Firestore>();
}

QVariantMap FirebaseService::newUserDocument(const QString& displayName, const QString& email) {
    // The time fields hold a marker that the server replaces with its own clock's time, so a wrong
    // device clock does not matter. premiumExpiry is an explicit null, which keeps the key in the
    // map.
    return {
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("role"), QStringLiteral("viewer")},
        {QStringLiteral("profileUrl"), QStringLiteral("Profile_r2_c2.webp")},
        {QStringLiteral("isPremium"), false},
        {QStringLiteral("premiumExpiry"), QVariant::fromValue(nullptr)},
        {QStringLiteral("isBanned"), false},
        {QStringLiteral("isActive"), true},
        {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("lastLogin"), FieldValue::serverTimestamp()},
        {QStringLiteral("lastActive"), FieldValue::serverTimestamp()},
    };
}

QCoro::Task<std::optional<FirebaseService::AuthUser>> FirebaseService::signUpWithEmail(
    QString displayName, QString email, QString password) {
    std::exception_ptr failure;
    try {
        // Four steps in order; the first failure ends the sign-up where it stands.
        AuthUser user = co_await auth().createUserWithEmailAndPassword(email, std::move(password));
        if (user.uid.isEmpty()) throw std::runtime_error("Failed to create user");
        // The user returned here replaces the first one, and its uid names the document. If the
        // mail step then throws, the account exists with its name but no document is written.
        user = co_await auth().updateDisplayName(displayName);
        co_await auth().sendEmailVerification();
        const std::shared_ptr<Firestore> db = firestore();
        if (!db) throw kv::MissingPluginException(QString::fromUtf8(Firestore::kInterfaceName));
        co_await db->setDocument(QStringLiteral("users/") + user.uid,
                                 newUserDocument(displayName, email), false);
        co_return user;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only from the handler, as success returns inside the try block. The pointer is
    // therefore set, which rethrow_exception requires.
    logFailure("SignUp Error: ", failure);
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<FirebaseService::AuthUser>> FirebaseService::signInWithEmail(
    QString email, QString password) {
    std::exception_ptr failure;
    try {
        const AuthUser user =
            co_await auth().signInWithEmailAndPassword(std::move(email), std::move(password));
        // Not awaited, so the user is returned without waiting for the stamp to be written.
        kv::detach(QStringLiteral("lastLogin update"), stampLastLogin(firestore(), user.uid));
        co_return user;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("SignIn Error: ", failure);
    std::rethrow_exception(failure);
}

QString FirebaseService::configValue(const QString& key) const {
    // A lookup that was never set is an error, while a key it does not know reads as an empty
    // string.
    if (!configLookup_)
        throw std::runtime_error("NotInitializedError: the .env configuration is not loaded");
    return configLookup_(key).value_or(QString());
}

bool FirebaseService::isGoogleSignInAvailable() {
    // Tells only whether a plugin is registered, not whether its initialization succeeded.
    return kv::PluginRegistry::instance().find<GoogleSignIn>() != nullptr;
}

QCoro::Task<void> FirebaseService::initGoogleSignIn() {
    if (_isGoogleSignInInitialized) co_return;
    std::exception_ptr failure;
    try {
        // Looked up as the mobile builds do; the plugin reads its own client ids.
        (void)configValue(QStringLiteral("GOOGLE_SERVER_CLIENT_ID"));
        (void)configValue(QStringLiteral("GOOGLE_WEB_CLIENT_ID"));
        // Reached only when a configuration is loaded: the lookups above drop their values, but
        // configValue throws without one and the plugin is then left untouched.
        co_await kv::PluginRegistry::instance().get<GoogleSignIn>().initialize();
        // Set after initialize() has succeeded, so a failed attempt is tried again at the next
        // sign-in.
        _isGoogleSignInInitialized = true;
        kv::log(QStringLiteral("✅ Google Sign-In initialized"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The error ends here, so signInWithGoogle goes on to authenticate() even after a failed
    // initialization.
    if (failure) logFailure("❌ Google Sign-In Initialization Error: ", failure);
}

QCoro::Task<std::optional<FirebaseService::AuthUser>> FirebaseService::signInWithGoogle() {
    std::exception_ptr failure;
    try {
        co_await initGoogleSignIn();
        std::optional<GoogleAccount> account;
        // This inner handler keeps a cancelled or failed account choice apart from the errors that
        // the outer one rethrows.
        std::exception_ptr authenticateFailure;
        try {
            account = co_await kv::PluginRegistry::instance().get<GoogleSignIn>().authenticate();
        } catch (...) {
            authenticateFailure = std::current_exception();
        }
        if (authenticateFailure) {
            logFailure("Google Authenticate Error/Cancel: ", authenticateFailure);
            co_return std::nullopt;
        }
        // No account also counts as a cancel. With an account the exception below is thrown, and
        // the outer handler passes it on to be logged and rethrown.
        if (!account) co_return std::nullopt;
        // No platform here turns a Google account into a Firebase credential.
        throw std::runtime_error("Google accounts cannot sign in to Firebase on this platform");
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("Google SignIn Error: ", failure);
    std::rethrow_exception(failure);
}

QCoro::Task<void> FirebaseService::sendPasswordResetEmail(QString email) {
    std::exception_ptr failure;
    try {
        co_await auth().sendPasswordResetEmail(std::move(email));
        // Returning inside the try block keeps a successful call away from the logging and rethrow
        // below.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("Forgot Password Error: ", failure);
    std::rethrow_exception(failure);
}
