#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AppScope;

namespace kv {
class Messenger;
class Navigator;
}  // namespace kv

// The root view: the app's navigator (the named routes, the details-route rule, the initial
// route "/splash-screen") under one app-wide messenger, in the theme that AppThemeProvider
// holds. After its first frame it starts the app-wide sync duties once (_initSync).
//
// It owns the app-lifetime scope and destroys every view before it.
class KorvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Korvane";
    static constexpr const char* kInitialRoute = "/splash-screen";

    // What runs after the first frame; _initSync unless a test says otherwise.
    using InitSync = std::function<void(AppScope& scope)>;

    explicit KorvaneApp(std::unique_ptr<AppScope> scope, InitSync initSync = {},
                        QWidget* parent = nullptr);
    ~KorvaneApp() override;

    [[nodiscard]] kv::Navigator* navigator() const { return navigator_; }
    [[nodiscard]] kv::Messenger* messenger() const { return messenger_.get(); }
    [[nodiscard]] AppScope& scope() const { return *scope_; }

    // Attaches the push-triggered re-syncs and runs a full library sync, neither waited for.
    static void _initSync(AppScope& scope);

private:
    void applyTheme();

    std::unique_ptr<AppScope> scope_;
    kv::Navigator* navigator_;
    std::unique_ptr<kv::Messenger> messenger_;
};
