/*
 * Adds a back button to the plain placeholder page and turns its click into a route replacement.
 * Without a navigator above the widget the click does nothing.
 */
#include "app/screens/placeholders/admin_placeholders.h"

#include <QBoxLayout>
#include <QToolButton>

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace placeholder {

UploadPlaceholder::UploadPlaceholder(const QString& screenName)
    : PlaceholderScreen(screenName), back_(new QToolButton(this)) {
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAutoRaise(true);
    back_->setIconSize(QSize(24, 24));
    back_->setIcon(kv::makeIcon(QStringLiteral("arrow_back"),
                                kv::currentTheme().color(kv::ColorRole::onSurface), 24));
    // The base page uses a vertical box that begins with a stretch, so index 0 puts the button
    // above it, at the top edge, while the name stays between the stretches.
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->insertWidget(0, back_);
    connect(back_, &QToolButton::clicked, this, [this] {
        kv::Navigator* navigator = kv::Navigator::of(this);
        if (!navigator) return;
        kv::detach(QStringLiteral("back to the uploads"),
                   navigator->pushReplacementNamed(QStringLiteral("/admin-upload-screen")));
    });
}

}  // namespace placeholder
