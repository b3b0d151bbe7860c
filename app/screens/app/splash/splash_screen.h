#pragma once

#include <QCoroTask>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

#include "app/core/screen_context.h"
#include "app/services/box_service.h"
#include "platform/connectivity/connectivity_monitor.h"

class QLabel;
class QPushButton;
class SplashLogo;
namespace kv {
class IconView;
class ProgressRing;
}  // namespace kv

// "/splash-screen", the first route: runs the start-up checks in order (connectivity,
// version, cached user, cached catalogue, update check), starts the background tasks, checks
// the authentication state beside an 800 ms minimum, then replaces itself by the onboarding
// screen, the login screen, or the role gate as the only route. When the user holder cannot
// load it offers "Retry" instead.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMinimumDisplay{800};
    static constexpr std::chrono::milliseconds kAuthSyncLimit{5000};
    static constexpr std::chrono::milliseconds kAnimationSpan{1500};
    static constexpr const char* kApiUrl = "https://api.korvane.example/v1";

    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    [[nodiscard]] bool isOnline() const { return online_; }
    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] bool hasError() const { return error_; }
    [[nodiscard]] QString status() const { return status_; }
    [[nodiscard]] QString versionText() const { return versionText_; }
    [[nodiscard]] SplashLogo* logo() const { return logo_; }
    [[nodiscard]] QWidget* offlineBadge() const { return badge_; }
    [[nodiscard]] QPushButton* retryButton() const { return retry_; }
    [[nodiscard]] kv::ProgressRing* progressRing() const { return ring_; }
    [[nodiscard]] QLabel* versionLabel() const { return version_; }

    QCoro::Task<> _initializeApp();
    void _retryInitialization();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _setupAnimations();
    void _monitorConnectivity();
    QCoro::Task<> _checkConnectivity();
    QCoro::Task<> _loadVersionInfo();
    QCoro::Task<> _initializeUserProvider();
    QCoro::Task<> _loadCachedData();
    // True when the user accepted an update: the sequence stops there.
    QCoro::Task<bool> _checkForUpdates();
    void _runBackgroundTasks();
    QCoro::Task<> _performAuthCheck();
    QCoro::Task<> _executeNavigation();
    QCoro::Task<> _loadUserPreferences();
    QCoro::Task<> _fetchEssentialConfiguration();
    QCoro::Task<> _prepareOfflineContent();
    QCoro::Task<> _refreshDataInBackground();
    // Runs the logo animation back to its start (1500 ms times its value).
    QCoro::Task<> runAnimationBack();

    void onConnectivityChanged(const kv::ConnectionKinds& kinds);
    void setStatus(const QString& status);
    void refreshSections();
    // The cached user record, when it belongs to `uid`.
    [[nodiscard]] bool hasCachedRecordFor(const QString& uid) const;

    ScreenContext& app_;
    bool online_ = true;
    bool loading_ = true;
    bool error_ = false;
    QString versionText_ = QStringLiteral("Checking...");
    QString status_ = QStringLiteral("Initializing...");
    BoxService _boxService;
    std::optional<kv::ConnectionKinds> lastReport_;
    QMetaObject::Connection connectivityConnection_;
    QVariantAnimation controller_;

    SplashLogo* logo_;
    QWidget* badge_;
    QWidget* loadingSection_;
    kv::ProgressRing* ring_;
    QLabel* loadingStatus_;
    QWidget* retrySection_;
    kv::IconView* retryIcon_;
    QLabel* retryStatus_;
    QPushButton* retry_;
    QLabel* version_;
};
