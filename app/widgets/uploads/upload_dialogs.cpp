/*
 * Messages go to the messenger found from the context widget and are dropped when there is none.
 * Questions go through confirmDestructive(), which shows a dialog route and suspends until that
 * route is popped; the buttons pop it through closeDialog(), whose value becomes the awaited
 * answer. confirmDiscard() is the same question with fixed wording.
 */
#include "app/widgets/uploads/upload_dialogs.h"

#include <QColor>
#include <QPushButton>
#include <memory>

#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// A floating bar of white text and icon on `background`.
kv::SnackBar floatingBar(const QString& text, const QString& icon, QColor background) {
    kv::SnackBar bar;
    bar.message = text;
    bar.icon = icon;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.backgroundColor = background;
    bar.foregroundColor = QColor(Qt::white);
    return bar;
}

}  // namespace

void showUploadMessage(QWidget* context, const QString& text, bool success) {
    kv::Messenger* messenger = kv::Messenger::of(context);
    if (!messenger) return;
    messenger->showSnackBar(
        floatingBar(text,
                    success ? QStringLiteral("check_circle") : QStringLiteral("error_outline"),
                    success ? QColor(0xFF4CAF50) : QColor(0xFFF44336)),
        context);
}

void showUploadWarning(QWidget* context, const QString& text) {
    kv::Messenger* messenger = kv::Messenger::of(context);
    if (!messenger) return;
    kv::SnackBar bar = floatingBar(text, QStringLiteral("warning"), QColor(0xFFFF9800));
    // It says what was left undone, in more words than a confirmation: time to read them.
    bar.duration = std::chrono::seconds(8);
    messenger->showSnackBar(bar, context);
}

// "No network" becomes "Upload failed: No network", while a text that already starts with the
// prefix comes back unchanged. The comparison is case-sensitive.
QString uploadFailureMessage(const QString& error) {
    const QString prefix = QStringLiteral("Upload failed: ");
    return error.startsWith(prefix) ? error : prefix + error;
}

// Does nothing when no navigator is found from `dialog`.
void closeDialog(QWidget* dialog, const QVariant& value) {
    if (kv::Navigator* navigator = kv::Navigator::of(dialog)) navigator->pop(value);
}

// The colour is written into the sheet as it is now; after a theme change the button keeps it
// until this is called again.
void paintDestructive(QPushButton* button) {
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                              .arg(kv::cssColor(kv::currentTheme().color(kv::ColorRole::error))));
}

QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message,
                                     QString confirmText) {
    // Built outside the co_await: GCC destroys a co_await expression's temporaries twice.
    kv::ScreenBuilder builder = [title, message, confirmText](const kv::RouteSettings&) {
        auto dialog = std::make_unique<kv::AlertDialog>();
        // The actions need a pointer that still works after `dialog` has been moved into the
        // return value.
        kv::AlertDialog* raw = dialog.get();
        raw->setTitle(title);
        raw->setMessage(message);
        raw->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                       [raw] { closeDialog(raw, false); });
        paintDestructive(raw->addAction(confirmText, kv::ButtonVariant::text,
                                        [raw] { closeDialog(raw, true); }));
        // The lambda's return type is deduced, so the conversion to a QWidget pointer is spelled
        // out here.
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    auto shown = kv::showDialog(context, std::move(builder));
    const QVariant answer = co_await std::move(shown);
    // An empty QVariant reads as false, so a route closed without an answer counts as "Cancel".
    co_return answer.toBool();
}

QCoro::Task<bool> confirmDiscard(QWidget* context) {
    // Held in a named local for the same reason as the builder in confirmDestructive(): no
    // temporaries inside the co_await expression.
    auto asked =
        confirmDestructive(context, QStringLiteral("Unsaved Changes"),
                           QStringLiteral("You have unsaved changes. Do you want to discard them?"),
                           QStringLiteral("Discard"));
    co_return co_await std::move(asked);
}
