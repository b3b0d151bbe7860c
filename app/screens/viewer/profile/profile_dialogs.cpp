/*
 * Opens a bottom sheet or an alert dialog and reports the user's choice through a callback. The
 * three show functions start their route detached, so a caller learns the outcome only from that
 * callback. Content is built in a lambda that holds the callback by value, because the buttons are
 * pressed long after the caller's arguments are gone. The delete actions pop their own route
 * through closeRoute() and then call back, while the logout action leaves its dialog to the
 * callback.
 */
#include "app/screens/viewer/profile/profile_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/viewer/profile/profile_formats.h"
#include "app/screens/viewer/profile/tap_row.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace {

// pop() is not told which route to remove, so call this while the content's own route is on top.
// Without a navigator around the content nothing happens.
void closeRoute(QWidget* content) {
    if (kv::Navigator* navigator = kv::Navigator::of(content)) navigator->pop();
}

// The sheet's single row: the delete-forever icon, the title in the accent colour and the
// subtitle.
class DeleteRow : public TapRow {
public:
    DeleteRow(std::function<void()> onTap, QWidget* parent) : TapRow(std::move(onTap), parent) {
        setObjectName(QStringLiteral("deleteAccountRow"));
        // Names the row as a whole for screen readers, as its texts sit in separate child labels.
        setAccessibleName(QStringLiteral("Delete Account"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 10, 8, 10);
        row->setSpacing(16);
        row->addWidget(new kv::IconView(QStringLiteral("delete_forever"),
                                        kv::ColorRef::fixed(profile::kAccent), 26, this));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new QLabel(QStringLiteral("Delete Account"), this);
        kv::applyTextStyle(title, kv::TextRole::bodyLarge);
        // A fixed colour that stays the same in each theme, unlike the subtitle, whose colour
        // follows a theme role.
        title->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(profile::kAccent)));
        texts->addWidget(title);
        auto* subtitle = new QLabel(QStringLiteral("Permanently delete your account"), this);
        kv::applyTextStyle(subtitle, kv::TextRole::bodySmall);
        kv::setTextColorRole(subtitle, kv::ColorRole::onSurfaceVariant);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }
};

}  // namespace

namespace ProfileDialogs {

void showSettingsMenu(QWidget* context, std::function<void()> onDelete) {
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    kv::detach(QStringLiteral("settings menu"),
               kv::showModalBottomSheet(
                   context,
                   [onDelete](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
                       auto panel = std::make_unique<QWidget>();
                       panel->setObjectName(QStringLiteral("profileSettingsMenu"));
                       auto* column = new QVBoxLayout(panel.get());
                       column->setContentsMargins(16, 4, 16, 20);
                       // Returning the panel passes on its ownership but doesn't move the widget
                       // itself, so this pointer stays good for the row's callback.
                       QWidget* raw = panel.get();
                       column->addWidget(new DeleteRow(
                           [raw, onDelete] {
                               // Closes first: if onDelete opens another route, such as a
                               // confirmation, a pop after it would take that one away instead of
                               // the sheet.
                               closeRoute(raw);
                               onDelete();
                           },
                           raw));
                       return panel;
                   },
                   options));
}

void showDeleteAccount(QWidget* context, std::function<void()> onDelete) {
    kv::detach(
        QStringLiteral("delete account dialog"),
        kv::showDialog(context, [onDelete](const kv::RouteSettings&) {
            auto dialog = std::make_unique<kv::AlertDialog>();
            dialog->setObjectName(QStringLiteral("deleteAccountDialog"));
            dialog->setTitle(QStringLiteral("Delete Account"));
            dialog->setMessage(
                QStringLiteral("Are you sure you want to delete your account? This action "
                               "cannot be undone and you will lose all your data."));
            kv::AlertDialog* raw = dialog.get();
            dialog->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                              [raw] { closeRoute(raw); });
            QPushButton* remove = dialog->addAction(QStringLiteral("Delete"),
                                                    kv::ButtonVariant::filled, [raw, onDelete] {
                                                        // The same order as in the settings menu: the dialog
                                                        // is popped before the callback can put anything on
                                                        // top of it.
                                                        closeRoute(raw);
                                                        onDelete();
                                                    });
            remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                                      .arg(kv::cssColor(profile::kAccent)));
            // The conversion is spelled out because the lambda's return type is deduced; returning
            // dialog as it is would give a pointer to AlertDialog instead of QWidget.
            return std::unique_ptr<QWidget>(std::move(dialog));
        }));
}

void showLogout(QWidget* context, std::function<void(QWidget* dialog)> onLogout) {
    kv::detach(
        QStringLiteral("logout dialog"),
        kv::showDialog(context, [onLogout](const kv::RouteSettings&) {
            auto dialog = std::make_unique<kv::AlertDialog>();
            dialog->setObjectName(QStringLiteral("logoutDialog"));
            dialog->setTitle(QStringLiteral("Logout"));
            dialog->setMessage(QStringLiteral("Are you sure you want to logout?"));
            kv::AlertDialog* raw = dialog.get();
            dialog->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                              [raw] { closeRoute(raw); });
            QPushButton* confirm = dialog->addAction(
                QStringLiteral("Logout"), kv::ButtonVariant::text, [raw, onLogout] {
                    // Looked up by name because the button doesn't exist yet when this lambda is
                    // made; addAction() returns it only afterwards. The name is set below, before
                    // any click can come. Changing it in one place only would silently leave the
                    // button enabled.
                    if (auto* button =
                            raw->findChild<QPushButton*>(QStringLiteral("logoutConfirm")))
                        button->setEnabled(false);  // one logout per dialog
                    // Cancel stays enabled, so the dialog can be closed while a logout is under
                    // way; a callback that goes on working later must not assume that this widget
                    // still exists.
                    onLogout(raw);
                });
            confirm->setObjectName(QStringLiteral("logoutConfirm"));
            confirm->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; }").arg(kv::cssColor(profile::kAccent)));
            return std::unique_ptr<QWidget>(std::move(dialog));
        }));
}

}  // namespace ProfileDialogs
