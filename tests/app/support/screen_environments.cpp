/*
 * Sets up process-wide state for screen tests: the theme, the image cache's folder, and a loopback
 * server that makes up posters from the colour named in the request. The server is held in one
 * file-level pointer so that the static server() can reach it, which means one poster environment
 * at a time.
 */
#include "tests/app/support/screen_environments.h"

#include "app/constants/app_theme.h"
#include "platform/images/image_cache.h"
#include "tests/platform/images/cloud_images.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv::test {

namespace {
std::unique_ptr<LoopbackHttp> gPosterServer;
}  // namespace

void AppThemeEnvironment::SetUp() {
    AppTheme::install();
    ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(0));
}

QByteArray pngOf(const QColor& color) {
    return CloudImages::png(QSize(200, 300), color);
}

PosterServerEnvironment::PosterServerEnvironment(std::function<bool(const QString&)> accepts)
    : accepts_(std::move(accepts)) {}

void PosterServerEnvironment::SetUp() {
    cacheDir_ = std::make_unique<QTemporaryDir>();
    // The app's named stores live in the process's cache: point it here before first use.
    ImageCache::setDefaultFolder(cacheDir_->filePath(QStringLiteral("images")));
    // The handler takes its own copy of accepts, so it does not reach back into the environment
    // object.
    gPosterServer = std::make_unique<LoopbackHttp>([accepts = accepts_](const HttpExchange& ex) {
        const QString path = ex.path();
        // For "/bucket/posters/ff8800.png" the last segment is "ff8800.png" and the part before
        // its first dot "ff8800", giving the colour "#ff8800". The added # makes a name such as
        // "red" invalid, hence a 404.
        const QString name = path.section(u'/', -1).section(u'.', 0, 0);
        if ((accepts && !accepts(path)) || !QColor::isValidColorName(u'#' + name))
            return HttpReply{.status = 404, .body = "missing"};
        return HttpReply{.status = 200, .body = pngOf(QColor(u'#' + name))};
    });
    // Has to follow the server's creation, as the address comes from it.
    qputenv("KORVANE_PUBLIC_BUCKET_URL", (gPosterServer->base() + "/bucket").toUtf8());
    AppThemeEnvironment::SetUp();
}

void PosterServerEnvironment::TearDown() {
    gPosterServer.reset();
    cacheDir_.reset();
}

LoopbackHttp& PosterServerEnvironment::server() {
    return *gPosterServer;
}

}  // namespace kv::test
