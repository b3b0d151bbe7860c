#pragma once

// The signed-in user's own page ("/profile-screen", and the upload shell's Profile tab):
// header, theme, account rows, app preferences, the last three purchases, support rows and
// the logout. It owns no data: every value is read from the scope's holders at each refresh
// and every change goes straight to them.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/core/screen_context.h"
#include "app/models/ui/app_settings.h"
#include "app/screens/viewer/profile/profile_list_item.h"
#include "toolkit/ui/theme/theme_manager.h"

class ProfileHeaderWidget;
class ProfileSectionWidget;
class PurchaseHistoryWidget;
class QPushButton;
class QToolButton;
class ThemeSelectorWidget;

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    // What the page shows without a signed-in user.
    static constexpr const char* kGuestName = "Guest User";
    static constexpr const char* kGuestEmail = "Sign in to sync account";

    explicit ProfileScreen(QWidget* parent = nullptr);

    // Reads every holder again and shows what they hold.
    void refresh();

    // The handlers behind the page's controls.
    void handleAvatarTap();
    QCoro::Task<> handleThemeChange(kv::ThemeMode mode);
    QCoro::Task<> saveNewAvatar(QString fileName);
    QCoro::Task<> showDownloadQualityDialog(QualitySetting current);
    QCoro::Task<> showStreamingQualityDialog(QualitySetting current);
    void showSettingsMenu();
    void showDeleteAccountDialog();
    void handleLogout();
    // The logout's steps, run from the confirmation dialog `dialog` (which stays open until
    // the login screen replaces everything). Never fails: a failed step is logged and the
    // user is still signed out.
    QCoro::Task<> performLogout(QPointer<QWidget> dialog = nullptr);

    void showErrorSnackBar(const QString& message);
    void showSuccessSnackBar();

    [[nodiscard]] ProfileHeaderWidget* header() const { return header_; }
    [[nodiscard]] ThemeSelectorWidget* themeSelector() const { return themes_; }
    [[nodiscard]] ProfileSectionWidget* accountSection() const { return account_; }
    [[nodiscard]] ProfileSectionWidget* preferencesSection() const { return preferences_; }
    [[nodiscard]] ProfileSectionWidget* supportSection() const { return support_; }
    [[nodiscard]] PurchaseHistoryWidget* purchaseHistory() const { return purchases_; }
    [[nodiscard]] QPushButton* logoutButton() const { return logout_; }
    [[nodiscard]] QToolButton* backButton() const { return back_; }
    [[nodiscard]] QToolButton* menuButton() const { return menu_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] QList<ProfileListItem> accountItems() const;
    [[nodiscard]] QList<ProfileListItem> preferenceItems() const;
    [[nodiscard]] QList<ProfileListItem> supportItems() const;
    void comingSoon(const QString& what);
    void togglePreference(QCoro::Task<> change, const QString& what);

    ScreenContext& app_;
    ProfileHeaderWidget* header_ = nullptr;
    ThemeSelectorWidget* themes_ = nullptr;
    ProfileSectionWidget* account_ = nullptr;
    ProfileSectionWidget* preferences_ = nullptr;
    PurchaseHistoryWidget* purchases_ = nullptr;
    ProfileSectionWidget* support_ = nullptr;
    QPushButton* logout_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* menu_ = nullptr;
    bool followsRoute_ = false;
};
