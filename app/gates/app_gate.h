#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/identity/users.h"

// The role gate: shows the shell of the cached user's role, and the login screen when there
// is no usable record. It rebuilds whenever the user holder notifies and keeps its child
// while the kind of child stays the same. Once, after its first frame, it re-reads the
// user's record and runs a library sync.
//
// A record counts only when it belongs to the account signed in to Firebase
// Authentication. A banned or inactive user is signed out, told so, and cleared after the
// frame; the login screen shown then has nobody to continue for.
class AppGate : public QWidget {
    Q_OBJECT
public:
    enum class Shell { login, viewer, admin, owner, dev };

    explicit AppGate(QWidget* parent = nullptr);
    ~AppGate() override;

    [[nodiscard]] Shell shell() const { return shell_; }
    [[nodiscard]] QWidget* child() const { return child_; }

    // True when the gate shows its login screen for the account still signed in because
    // that account has no usable record: a new gate would show the same again.
    [[nodiscard]] bool wouldRepeatLogin() const;

    // The record that chooses the shell: the cached one when its id is the signed-in uid.
    [[nodiscard]] static std::optional<Users> usableRecord();
    // The uid signed in to Firebase Authentication, if any.
    [[nodiscard]] static std::optional<QString> signedInUid();

    // Where the embedded login screen comes from; an empty factory restores the app's.
    using LoginFactory = std::function<std::unique_ptr<QWidget>()>;
    static void setLoginFactory(LoginFactory factory);

    static constexpr const char* kBannedMessage =
        "This account is banned or inactive. Please contact support.";

private:
    void build();
    void showShell(Shell shell);
    void handleBanned(const Users& user);
    static QCoro::Task<> refresh(QPointer<AppGate> gate);

    Shell shell_ = Shell::login;
    QPointer<QWidget> child_;
    // The signed-in uid the login screen was shown for when its record was missing.
    QString loginForUid_;
    QString clearedUid_;
};
