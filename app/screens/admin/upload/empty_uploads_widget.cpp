/*
 * Chooses a set of texts from the category and lays them out once. The constructor does all the
 * work: it asks textsFor for the wording, builds the widgets from the result and connects the
 * button to the caller's callback. Nothing is updated afterwards, so a different category needs a
 * new widget.
 */
#include "app/screens/admin/upload/empty_uploads_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"

EmptyUploadsWidget::Texts EmptyUploadsWidget::textsFor(const QString& category) {
    // Only whole words match once the case is folded: "Movies" finds the movie texts, while
    // "movie" falls through to the general ones.
    const QString kind = category.toLower();
    if (kind == u"movies")
        return {QStringLiteral("No Movies Yet"),
                QStringLiteral("Upload First Movie"),
                {QStringLiteral("High-quality video streaming"),
                 QStringLiteral("Secure payment processing"), QStringLiteral("Real-time analytics"),
                 QStringLiteral("Mobile-optimized viewing")}};
    if (kind == u"series")
        return {QStringLiteral("No Series Yet"),
                QStringLiteral("Create First Series"),
                {QStringLiteral("Episode management"), QStringLiteral("Season organization"),
                 QStringLiteral("Subscriber notifications"),
                 QStringLiteral("Binge-watch optimization")}};
    if (kind == u"collections")
        return {QStringLiteral("No Collections Yet"),
                QStringLiteral("Create Collection"),
                {QStringLiteral("Bundle multiple movies"), QStringLiteral("Discounted pricing"),
                 QStringLiteral("Increased revenue potential"),
                 QStringLiteral("Better value for viewers")}};
    // An empty category ends up here too.
    return {QStringLiteral("No Content Yet"),
            QStringLiteral("Upload Content"),
            {QStringLiteral("Easy upload process"), QStringLiteral("Secure content delivery"),
             QStringLiteral("Performance tracking"), QStringLiteral("Revenue optimization")}};
}

EmptyUploadsWidget::EmptyUploadsWidget(const QString& category, std::function<void()> onUpload,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyUploads"));
    const Texts texts = textsFor(category);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignHCenter);

    auto* title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(title, kv::TextRole::headlineSmall);
    column->addWidget(title);

    auto* button = new kv::Button(texts.button, kv::ButtonVariant::filled, this);
    button->setObjectName(QStringLiteral("emptyUploadButton"));
    button->setIcon(kv::makeIcon(QStringLiteral("add"), Qt::white, 20));
    button->setCursor(Qt::PointingHandCursor);
    // The callback moves into the lambda, so the connection owns it and drops it when the button
    // or this widget is destroyed. An empty function makes the click do nothing.
    connect(button, &QPushButton::clicked, this, [onUpload = std::move(onUpload)] {
        if (onUpload) onUpload();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);

    // A fixed colour, not a theme role. This QColor constructor ignores the alpha byte, so the
    // green is opaque.
    const QColor green(0xFF4CAF50);
    // One row per text, so the layout follows the length of the list textsFor returns.
    for (const QString& feature : texts.features) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(
            new kv::IconView(QStringLiteral("check_circle"), kv::ColorRef::fixed(green), 18, this));
        auto* line = new QLabel(feature, this);
        line->setObjectName(QStringLiteral("emptyFeature"));
        kv::applyTextStyle(line, kv::TextRole::bodyMedium);
        row->addWidget(line);
        // Takes up the spare width, which keeps the text next to its icon.
        row->addStretch(1);
        column->addLayout(row);
    }
}
