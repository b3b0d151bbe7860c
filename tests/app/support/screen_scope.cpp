/*
 * Builds the stores and the sync manager a screen needs, then an app scope whose services point at
 * them. The services are raw pointers and this class stays the owner.
 */
#include "tests/app/support/screen_scope.h"

#include "app/core/init/app_init.h"

namespace kv::test {

ScreenScope::ScreenScope(const AppScope::Configure& configure, QUrl publicBucket) {
    boxes_ = std::make_unique<BoxStore>();
    boxes_->init(dir_.filePath(QStringLiteral("boxes")));
    AppInit::registerAdapters(*boxes_);
    prefs_ = std::make_unique<PreferencesStore>(dir_.filePath(QStringLiteral("preferences.json")));
    sync_ = std::make_unique<SyncManager>(*boxes_, std::move(publicBucket));
    scope_ = std::make_unique<AppScope>([this, configure](AppScope& scope) {
        ScreenContext::Services& services = scope.context().services();
        services.boxes = boxes_.get();
        services.prefs = prefs_.get();
        services.sync = sync_.get();
        if (configure) configure(scope);
    });
}

ScreenScope::~ScreenScope() {
    // Teardown runs against the order of construction: the scope points at the other objects, and
    // the sync manager was built on the boxes. The folder outlasts them all, because dir_ is
    // declared first and so destroyed last.
    scope_.reset();
    sync_.reset();
    boxes_->closeAll();
}

}  // namespace kv::test
