#pragma once

// The start-up update check: the newest published version from Remote Config against the
// installed one, an update dialog, and on consent a download that is verified against its
// published SHA-256 digest before the installer runs. The desktop has no Remote Config,
// installer or external storage, so there the check ends `failed` with no dialog.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

enum class UpdateResult {
    noUpdateAvailable = 0,
    userDeclined = 1,
    waitingForDownload = 3,
    installing = 4,
    failed = 6,
};

[[nodiscard]] QString updateResultName(UpdateResult result);

// Platform services of the update; every one has a desktop stand-in that fails.
class RemoteConfig {
public:
    static constexpr const char* kInterfaceName = "Firebase Remote Config";
    virtual ~RemoteConfig() = default;
    virtual QCoro::Task<void> setConfigSettings(std::chrono::seconds fetchTimeout,
                                                std::chrono::seconds minimumFetchInterval) = 0;
    virtual QCoro::Task<bool> fetchAndActivate() = 0;
    // The empty text / false for an absent key.
    [[nodiscard]] virtual QString getString(const QString& key) const = 0;
    [[nodiscard]] virtual bool getBool(const QString& key) const = 0;
};

class ExternalStorage {
public:
    static constexpr const char* kInterfaceName = "External storage";
    virtual ~ExternalStorage() = default;
    virtual QCoro::Task<QString> externalStorageDirectory() = 0;
};

class InstallerLauncher {
public:
    static constexpr const char* kInterfaceName = "Installer launcher";
    virtual ~InstallerLauncher() = default;
    virtual QCoro::Task<void> install(QString packagePath, QString packageName) = 0;
};

class AppCloser {
public:
    static constexpr const char* kInterfaceName = "App closer";
    virtual ~AppCloser() = default;
    virtual void closeApp() = 0;
};

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;

    // The application object's name, organisation domain and version.
    [[nodiscard]] static PackageInfo fromApplication();
};

class UpdateService {
public:
    // Null members are looked up in the plugin registry when needed.
    struct Platform {
        std::shared_ptr<RemoteConfig> remoteConfig;
        std::shared_ptr<ExternalStorage> storage;
        std::shared_ptr<InstallerLauncher> installer;
        std::shared_ptr<AppCloser> closer;
        std::function<PackageInfo()> packageInfo = &PackageInfo::fromApplication;
        std::chrono::milliseconds closeDelay{500};
    };

    UpdateService() : UpdateService(Platform{}) {}
    explicit UpdateService(Platform platform) : platform_(std::move(platform)) {}

    // The first outcome of the check; never fails. After `waitingForDownload` the
    // download goes on without this object (it may be dropped).
    QCoro::Task<UpdateResult> checkAndShowUpdate(QWidget* context);

    [[nodiscard]] QString packageName() const { return _packageName; }

private:
    Platform platform_;
    QString _packageName;
};
