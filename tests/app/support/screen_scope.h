#pragma once

// An app scope for a test of screens: boxes and preferences in a temporary folder of its own,
// a sync manager over those boxes, and whatever else the test sets in `configure`. Screens
// made while it lives take its context.

#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/core/app_scope.h"
#include "app/core/screen_context.h"
#include "app/services/sync_manager.h"
#include "platform/box/box_store.h"
#include "platform/prefs/preferences_store.h"

namespace kv::test {

class ScreenScope {
public:
    // `configure` runs after the services above are set: it may replace any of them and
    // set holder factories.
    explicit ScreenScope(const AppScope::Configure& configure = {},
                         QUrl publicBucket = QUrl(QStringLiteral("http://127.0.0.1:1/bucket")));
    ~ScreenScope();

    [[nodiscard]] AppScope& scope() { return *scope_; }
    [[nodiscard]] ScreenContext::Services& services() { return scope_->context().services(); }
    [[nodiscard]] BoxStore& boxes() { return *boxes_; }
    [[nodiscard]] PreferencesStore& prefs() { return *prefs_; }
    [[nodiscard]] QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<BoxStore> boxes_;
    std::unique_ptr<PreferencesStore> prefs_;
    std::unique_ptr<SyncManager> sync_;
    std::unique_ptr<AppScope> scope_;
};

}  // namespace kv::test
