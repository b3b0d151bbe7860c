/*
 * Checks for a newer release, asks the user, then downloads, verifies and installs it.
 * checkAndShowUpdate reads the release from the remote configuration and hands it to
 * showUpdateDialog, whose answer becomes the result. Consent starts downloadAndInstall as a
 * detached coroutine, so the caller has its answer while the package is still arriving. That
 * coroutine shares only the immutable Release and a guarded pointer to the progress view, and
 * holds the rest by value. Errors before the answer become `failed`; later ones are only logged,
 * since nobody awaits them.
 */
#include "app/services/update_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "app/services/sem_ver.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "platform/net/http_exchange.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"

namespace {

// The reference does not keep the service alive. A given service lasts as long as the caller's
// shared_ptr, which is why the coroutines below hold their own Platform copy.
template <typename Interface>
Interface& pick(const std::shared_ptr<Interface>& given) {
    if (given) return *given;
    return kv::PluginRegistry::instance().get<Interface>();
}

// A snapshot of the configuration, shared as const between the dialog's builder and the detached
// download, so both see the same release whatever is fetched later.
struct Release {
    QString version;
    QString downloadUrl;
    QString notes;
    bool forced = false;
};

// The download dialog's content: a bar and the rounded percentage.
class DownloadProgressView : public QWidget {
public:
    DownloadProgressView() {
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(QStringLiteral("Downloading Update"), this);
        title->setObjectName(QStringLiteral("title"));
        bar_ = new QProgressBar(this);
        // A thousand steps let the bar move in tenths of a percent while the label shows whole
        // ones.
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        percent_ = new QLabel(QStringLiteral("0%"), this);
        percent_->setObjectName(QStringLiteral("percent"));
        layout->addWidget(title);
        layout->addWidget(bar_);
        layout->addWidget(percent_);
    }
    // Expects a fraction from 0 to 1. For 0.4567 the bar goes to 457 of 1000 and the label reads
    // "46%".
    void setFraction(double fraction) {
        bar_->setValue(static_cast<int>(std::lround(fraction * 1000)));
        percent_->setText(QStringLiteral("%1%").arg(std::lround(fraction * 100)));
    }

private:
    QProgressBar* bar_;
    QLabel* percent_;
};

// Meaningful only after fetchAndActivate. An absent key gives empty text or false, so a release
// without "force_update" is optional.
Release readRelease(const RemoteConfig& config) {
    Release release;
    release.version = config.getString(QStringLiteral("latest_version"));
    release.downloadUrl = config.getString(QStringLiteral("download_url"));
    release.notes = config.getString(QStringLiteral("release_notes"));
    release.forced = config.getBool(QStringLiteral("force_update"));
    return release;
}

// Pops everything above the root navigator's first route, not just this service's dialog. It does
// nothing once the screen has been destroyed.
void closeDialogs(const QPointer<QWidget>& screen) {
    if (!screen) return;
    if (auto* navigator = kv::Navigator::rootOf(screen))
        navigator->popUntil(kv::Navigator::isFirstRoute());
}

// The digest published beside the package: "<url>.sha256", whose first word is the hex digest.
QCoro::Task<QByteArray> fetchDigest(QNetworkAccessManager& network, QUrl packageUrl) {
    // Only the path is extended, so a query survives: "/app.apk?v=2" becomes
    // "/app.apk.sha256?v=2".
    QUrl digestUrl = packageUrl;
    digestUrl.setPath(packageUrl.path() + QStringLiteral(".sha256"));
    // Named, not a temporary of the co_await expression, which GCC 12 destroys twice.
    kv::net::HttpRequest request{.url = digestUrl};
    const kv::net::HttpResponse reply = co_await kv::net::send(network, std::move(request));
    if (reply.status != 200)
        throw std::runtime_error("no SHA-256 digest is published for the package");
    // Accepts a bare digest as well as a checksum line with a file name after a space or tab.
    // Lower case is needed because the result is compared byte for byte with toHex(), which writes
    // lower-case digits. An empty body gives an empty word, which the pattern below rejects.
    const QByteArray digest =
        reply.body.trimmed().split(' ').value(0).split('\t').value(0).toLower();
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!kHex.match(QString::fromLatin1(digest)).hasMatch())
        throw std::runtime_error("the published digest is malformed");
    co_return digest;
}

// Writes the package to `target`, replacing an earlier file, and throws when the file cannot be
// opened or the transfer does not succeed. `url` and `target` are taken by value because the
// coroutine outlives the call expression.
QCoro::Task<void> download(QNetworkAccessManager& network, QUrl url, QString target,
                           std::shared_ptr<QPointer<DownloadProgressView>> view) {
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + target.toStdString() + ": " +
                                 file.errorString().toStdString());
    // The request keeps a bare pointer to `file`, so the file has to stay in this frame until the
    // send has finished.
    kv::net::HttpRequest request{.url = url, .sink = &file};
    request.onDownloadProgress = [view](qint64 received, qint64 total) {
        if (total <= 0) return;  // unknown size: the dialog stays where it is
        // With 3,000,000 of 12,000,000 bytes received the fraction is 0.25, logged as 25.0%.
        const double fraction = double(received) / double(total);
        kv::log(QStringLiteral("📥 Download progress: %1%").arg(fraction * 100, 0, 'f', 1));
        // Null until the dialog's builder has run and again after the view is destroyed; progress
        // is then only logged.
        if (*view) (*view)->setFraction(fraction);
    };
    const kv::net::HttpResponse reply = co_await kv::net::send(network, std::move(request));
    file.close();
    // Tells a refusal from a broken transfer: a 404 is reported by its status, a lost connection
    // by the failure text.
    if (!reply.ok())
        throw std::runtime_error(reply.answered()
                                     ? "the server answered " + std::to_string(reply.status)
                                     : "the download did not complete: " +
                                           reply.failureText().toStdString());
}

// Reads the file through the hash in blocks, so a large package is never held in memory whole. The
// result is 64 lower-case hex digits, the form fetchDigest returns.
QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the downloaded package");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Runs on after the update dialog has closed and the check has answered, so it owns
// copies of everything it needs and reaches the screen only through `screen`.
QCoro::Task<void> downloadAndInstall(UpdateService::Platform platform, QString packageName,
                                     std::shared_ptr<const Release> release,
                                     QPointer<QWidget> screen) {
    // Shared with the builder, which may run after this coroutine has ended.
    auto view = std::make_shared<QPointer<DownloadProgressView>>();
    // Without a screen the download still runs, just with no dialog.
    if (screen) {
        kv::DialogOptions options;
        options.barrierDismissible = false;
        // Detached because the dialog's task ends only when the dialog closes; awaiting it here
        // would hold back the download that is meant to close it.
        kv::detach(QStringLiteral("download dialog"),
                   kv::showDialog(
                       screen,
                       [view](const kv::RouteSettings&) {
                           // The caller of the builder takes ownership of the widget. `view`
                           // merely observes it and turns null when it is deleted.
                           auto content = std::make_unique<DownloadProgressView>();
                           *view = content.get();
                           return content;
                       },
                       options));
    }
    try {
        const QString folder = co_await pick(platform.storage).externalStorageDirectory();
        const QString target = folder + QStringLiteral("/update.apk");
        // Serves both the package and the digest request, so it must live until the second one has
        // ended.
        QNetworkAccessManager network;
        const QUrl url(release->downloadUrl);
        co_await download(network, url, target, view);
        kv::log(QStringLiteral("✅ Download complete: ") + target);
        // The progress dialog goes once the bytes have arrived; fetching the digest and hashing
        // happen without it.
        closeDialogs(screen);
        const QByteArray expected = co_await fetchDigest(network, url);
        // The installer call below is reached only when both digests are equal. On a mismatch the
        // file is removed first, so the rejected package does not stay in the storage folder.
        if (sha256Of(target) != expected) {
            QFile::remove(target);
            throw std::runtime_error("the package does not match its published SHA-256 digest");
        }
        kv::log(QStringLiteral("📦 Starting installation..."));
        co_await pick(platform.installer).install(target, packageName);
        // Outcome `installing`: nobody waits for it any more, the app closes shortly.
        co_await QCoro::sleepFor(platform.closeDelay);
        pick(platform.closer).closeApp();
        co_return;
    } catch (...) {
        kv::log(QStringLiteral("❌ Download failed: ") +
                kv::describeException(std::current_exception()));
    }
    // Only failures get here, as success has returned above. The barrier cannot dismiss the
    // progress dialog, so it has to be closed from here.
    closeDialogs(screen);
}

// Each button pops the dialog with an UpdateResult as an int, which comes back here as a QVariant;
// an invalid one means no button was pressed. A forced release gets no "Maybe Later" button and no
// dismissal through the barrier.
QCoro::Task<UpdateResult> showUpdateDialog(QPointer<QWidget> screen,
                                           UpdateService::Platform platform, QString packageName,
                                           std::shared_ptr<const Release> release) {
    kv::DialogOptions options;
    options.barrierDismissible = !release->forced;
    // Built and started before the await: GCC 12 destroys temporaries of a co_await
    // expression twice.
    kv::ScreenBuilder builder = [release](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<kv::AlertDialog>();
        dialog->setTitle(release->forced ? QStringLiteral("Required Update")
                                         : QStringLiteral("Update Available!"));
        dialog->setMessage(QStringLiteral("A new version (%1) is ready.").arg(release->version));
        // The markup makes the label render rich text, so the notes are escaped: a "<" in them
        // shows as a character instead of starting a tag.
        auto* body =
            new QLabel(QStringLiteral("<b>What's new:</b><br>") + release->notes.toHtmlEscaped());
        body->setObjectName(QStringLiteral("releaseNotes"));
        body->setWordWrap(true);
        dialog->setBody(body);
        // Taken before ownership leaves with the return; the button callbacks use it to find the
        // navigator the dialog is shown in.
        QWidget* self = dialog.get();
        if (!release->forced) {
            dialog->addAction(QStringLiteral("Maybe Later"), kv::ButtonVariant::text, [self] {
                kv::Navigator::of(self)->pop(static_cast<int>(UpdateResult::userDeclined));
            });
        }
        dialog->addAction(QStringLiteral("Update Now"), kv::ButtonVariant::filled, [self] {
            kv::Navigator::of(self)->pop(static_cast<int>(UpdateResult::waitingForDownload));
        });
        return dialog;
    };
    auto shown = kv::showDialog(screen, std::move(builder), options);
    const QVariant chosen = co_await std::move(shown);
    // A dismissal (barrier or Escape) declines, so the splash screen goes on.
    if (!chosen.isValid()) co_return UpdateResult::userDeclined;
    // "Update Now" arrives as 3 and "Maybe Later" as 1, the enumerators' own values.
    const auto result = static_cast<UpdateResult>(chosen.toInt());
    // Detached, so `waitingForDownload` is returned without waiting for the transfer.
    if (result == UpdateResult::waitingForDownload)
        kv::detach(QStringLiteral("update download"),
                   downloadAndInstall(platform, packageName, release, screen));
    co_return result;
}

}  // namespace

// There is no default case, so compilers can warn when a new enumerator is left out. The return
// after the switch covers values cast from other integers, such as the unused 2 and 5.
QString updateResultName(UpdateResult result) {
    switch (result) {
        case UpdateResult::noUpdateAvailable:
            return QStringLiteral("UpdateResult.noUpdateAvailable");
        case UpdateResult::userDeclined:
            return QStringLiteral("UpdateResult.userDeclined");
        case UpdateResult::waitingForDownload:
            return QStringLiteral("UpdateResult.waitingForDownload");
        case UpdateResult::installing:
            return QStringLiteral("UpdateResult.installing");
        case UpdateResult::failed:
            return QStringLiteral("UpdateResult.failed");
    }
    return QStringLiteral("UpdateResult.failed");
}

PackageInfo PackageInfo::fromApplication() {
    PackageInfo info;
    info.appName = QCoreApplication::applicationName();
    const QString domain = QCoreApplication::organizationDomain();
    // Domain "example.org" and name "player" give "example.org.player"; without a domain it is
    // just "player".
    info.packageName = domain.isEmpty() ? info.appName : domain + u'.' + info.appName;
    info.version = QCoreApplication::applicationVersion();
    return info;
}

QCoro::Task<UpdateResult> UpdateService::checkAndShowUpdate(QWidget* context) {
    // The screen may be destroyed during any of the awaits below, so it is held by a guarded
    // pointer and tested again before the dialog.
    QPointer<QWidget> screen(context);
    // Copied before the first suspension, as is the package name, so later steps do not read them
    // through `this`.
    const Platform platform = platform_;
    QString error;
    try {
        const PackageInfo info = platform.packageInfo();
        _packageName = info.packageName;
        const QString packageName = _packageName;
        RemoteConfig& config = pick(platform.remoteConfig);
        // A 60-second fetch timeout and a minimum interval of 86,400 seconds, one day: a release
        // published shortly after the last fetch may go unseen until that day is over.
        co_await config.setConfigSettings(std::chrono::seconds(60), std::chrono::seconds(86'400));
        co_await config.fetchAndActivate();
        auto release = std::make_shared<const Release>(readRelease(config));
        const SemVer installed = SemVer::parse(info.version);
        const SemVer published = SemVer::parse(release->version);
        // The published version must be strictly newer; equal versions give no dialog. A vanished
        // screen is reported the same way, as there is nowhere to ask.
        if (!(published > installed) || !screen) co_return UpdateResult::noUpdateAvailable;
        auto dialog = showUpdateDialog(screen, platform, packageName, std::move(release));
        // Awaited inside the try, so an error while showing the dialog also ends as `failed`.
        co_return co_await std::move(dialog);
    } catch (...) {
        error = kv::describeException(std::current_exception());
    }
    kv::log(QStringLiteral("Update check failed: ") + error);
    co_return UpdateResult::failed;
}
