/*
 * Chooses which shell fills the window from two sources: the cached user record and the account
 * signed in to Firebase. build() runs at construction and on each UserProvider notification; it
 * asks usableRecord() for a record that matches both sources and ends in showShell(), directly or
 * through handleBanned(). showShell() swaps the child only when the kind of shell changes, so
 * repeated notifications leave the screen's state alone. refresh() runs once after the first frame
 * and works on the providers, not on the widget.
 */
#include "app/gates/app_gate.h"

#include <QVBoxLayout>

#include "app/core/screen_context.h"
#include "app/gates/admin_gate.h"
#include "app/gates/dev_gate.h"
#include "app/gates/owner_gate.h"
#include "app/gates/viewer_screen.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/routes/app_routes.h"
#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/post_frame.h"

namespace {

// One factory shared by all gates, created empty on first use and returned by reference so that
// setLoginFactory() can replace it. While it is empty, showShell() takes the login screen from
// AppRoutes.
AppGate::LoginFactory& loginFactory() {
    static AppGate::LoginFactory factory;
    return factory;
}

kv::firebase::Authentication* authentication() {
    return ScreenContext::current().authentication();
}

AppGate::Shell shellFor(UserRole role) {
    switch (role) {
        case UserRole::viewer:
            return AppGate::Shell::viewer;
        case UserRole::dj:
        case UserRole::admin:
            return AppGate::Shell::admin;
        case UserRole::owner:
            return AppGate::Shell::owner;
        case UserRole::dev:
            return AppGate::Shell::dev;
    }
    // Reached only by a value outside the enumerators, which then gets the viewer shell. The
    // switch has no default label, so a compiler can warn when a new role is not handled.
    return AppGate::Shell::viewer;
}

}  // namespace

AppGate::AppGate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScreenContext::current().listen<UserProvider>(this, [this] { build(); });
    build();
    // The task may still be waiting when the gate is gone, so it gets a QPointer and not the bare
    // pointer.
    kv::addPostFrameCallback(this, [this] {
        kv::detach(QStringLiteral("AppGate refresh"), refresh(QPointer<AppGate>(this)));
    });
}

AppGate::~AppGate() = default;

void AppGate::setLoginFactory(LoginFactory factory) {
    loginFactory() = std::move(factory);
}

std::optional<QString> AppGate::signedInUid() {
    kv::firebase::Authentication* auth = authentication();
    if (!auth) return std::nullopt;
    try {
        if (auto user = auth->currentUser()) return user->uid;
    } catch (const std::exception&) {
        // No Firebase app yet: nobody is signed in.
    }
    return std::nullopt;
}

std::optional<Users> AppGate::usableRecord() {
    std::optional<Users> user = ScreenContext::current().holder<UserProvider>().currentUser();
    if (!user) return std::nullopt;
    // Another account's record must not choose the shell or its rights.
    const std::optional<QString> uid = signedInUid();
    // With "a" signed in and a cached record for "b" there is no usable record, and build() shows
    // the login screen.
    if (!uid || *uid != user->uid) return std::nullopt;
    return user;
}

// The test for an empty loginForUid_ rules out a login screen shown for nobody, and one shown for
// a banned user, as build() clears the field before handleBanned().
bool AppGate::wouldRepeatLogin() const {
    return shell_ == Shell::login && child_ && !loginForUid_.isEmpty() &&
           signedInUid() == loginForUid_ && !usableRecord();
}

void AppGate::build() {
    const std::optional<Users> user = usableRecord();
    if (!user) {
        loginForUid_ = signedInUid().value_or(QString());
        showShell(Shell::login);
        return;
    }
    loginForUid_.clear();
    if (user->isBanned || !user->isActive) {
        handleBanned(*user);
        return;
    }
    showShell(shellFor(user->role));
}

void AppGate::handleBanned(const Users& user) {
    kv::log(QStringLiteral("Gate: User is banned or inactive. Redirecting..."));
    // build() comes here again on each notification while the banned record is cached; remembering
    // the uid keeps the sign-out, the message and the clearing from being repeated for it.
    if (clearedUid_ != user.uid) {
        clearedUid_ = user.uid;
        // Signed out before the login screen exists, so it finds nobody to continue for.
        if (kv::firebase::Authentication* auth = authentication())
            kv::detach(QStringLiteral("sign-out of a banned user"), auth->signOut());
        if (kv::Messenger* messenger = kv::Messenger::of(this)) {
            kv::SnackBar bar;
            bar.message = QString::fromUtf8(kBannedMessage);
            bar.icon = QStringLiteral("block");
            bar.behavior = kv::SnackBarBehavior::floating;
            messenger->showSnackBar(bar, this);
        }
        // After the window's next frame, not this gate's: a gate replaced before its frame
        // must not leave the banned user's record behind.
        QPointer<UserProvider> users(&ScreenContext::current().holder<UserProvider>());
        kv::addPostFrameCallback(window(), [users] {
            if (users) kv::detach(QStringLiteral("clearUser"), users->clearUser());
        });
    }
    showShell(Shell::login);
}

// The early return needs a living child: child_ is a QPointer and turns null if the widget is
// destroyed elsewhere, and then the same shell is built again.
void AppGate::showShell(Shell shell) {
    if (child_ && shell == shell_) return;
    shell_ = shell;
    if (child_) {
        child_->hide();
        // Hidden at once but deleted later, since the change may have started in one of the old
        // shell's own handlers, which must be able to return.
        child_->deleteLater();
    }
    std::unique_ptr<QWidget> child;
    switch (shell) {
        case Shell::login:
            child = loginFactory() ? loginFactory()() : AppRoutes::makeLoginScreen();
            break;
        case Shell::viewer:
            child = std::make_unique<ViewerScreen>();
            break;
        case Shell::admin:
            child = std::make_unique<AdminGate>();
            break;
        case Shell::owner:
            child = std::make_unique<OwnerGate>();
            break;
        case Shell::dev:
            child = std::make_unique<DevGate>();
            break;
    }
    // Recorded before release() empties the unique_ptr; addWidget() then makes the gate the
    // parent, and so the owner, of the new shell.
    child_ = child.get();
    layout()->addWidget(child.release());
}

QCoro::Task<> AppGate::refresh(QPointer<AppGate> gate) {
    if (!gate) co_return;
    const std::optional<Users> user = usableRecord();
    if (!user) co_return;
    ScreenContext& app = ScreenContext::current();
    UserProvider& users = app.holder<UserProvider>();
    AppMetadataProvider& metadata = app.holder<AppMetadataProvider>();
    // Both start now and run side by side; the results are not used here.
    auto userSync = users.syncUser(user->uid);
    auto librarySync = app.sync().performLibrarySync(metadata);
    (void)co_await std::move(userSync);
    co_await std::move(librarySync);
}
