/*
 * Shows a receipt and writes a picture of it into the user's pictures folder. The constructor puts
 * all visible content on one inner panel, and that panel is what saving grabs and encodes as PNG.
 * The saving step reports each failure by throwing; the button's handler turns the exception into
 * text, closes the dialog and then shows the outcome in the messenger.
 */
#include "app/screens/viewer/payment/receipt_dialog.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/screens/viewer/payment/payment_parts.h"
#include "app/utils/string_casing.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::ColorRef;
using kv::ColorRole;
using kv::TextRole;

namespace {}  // namespace

ReceiptDialog::ReceiptDialog(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // 400 wide where the window allows, narrower in a small window.
    setMaximumWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    paper_ = new RoundedBox(ColorRole::surface, std::nullopt, 20, this);
    auto* column = new QVBoxLayout(paper_);
    column->setContentsMargins(24, 20, 24, 8);
    column->setSpacing(12);
    auto* header = new QHBoxLayout();
    QLabel* heading = PaymentParts::text(QStringLiteral("PAYMENT RECEIPT"), TextRole::labelLarge,
                                         paper_, ColorRole::onSurfaceVariant, true);
    // font() returns a copy, so the changed font has to be set back on the label for the spacing
    // to show; the italic line at the bottom works the same way.
    QFont spaced = heading->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    heading->setFont(spaced);
    header->addWidget(heading, 1);
    auto* close = new QToolButton(paper_);
    close->setObjectName(QStringLiteral("receiptClose"));
    close->setAutoRaise(true);
    PaymentParts::setThemedIcon(close, QStringLiteral("close"), ColorRole::onSurfaceVariant, 20);
    close->setIconSize(QSize(20, 20));
    close_ = close;
    connect(close, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at the moment of the click and may be missing, for instance
        // when the widget is shown on its own; the button then does nothing.
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(PaymentParts::divider(paper_));
    QLabel* title = PaymentParts::text(toTitleCase(options_.itemName), TextRole::headlineSmall,
                                       paper_, std::nullopt, true);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(4);
    column->addWidget(buildReceiptRow(QStringLiteral("Date"), options_.date, false));
    column->addWidget(buildReceiptRow(QStringLiteral("Customer"), options_.customer, false));
    column->addWidget(
        buildReceiptRow(QStringLiteral("Transaction ID"), options_.transactionId, false));
    column->addWidget(PaymentParts::divider(paper_));
    column->addWidget(buildReceiptRow(QStringLiteral("Amount Paid"), options_.amount, true));
    column->addSpacing(8);
    auto* save =
        new kv::Button(QStringLiteral("Save to Gallery"), kv::ButtonVariant::filled, paper_);
    save->setObjectName(QStringLiteral("receiptSave"));
    PaymentParts::setThemedIcon(save, QStringLiteral("download"), ColorRole::onPrimary, 18);
    save->setMinimumHeight(44);
    save_ = save;
    connect(save, &QPushButton::clicked, this, [this] { saveToGallery(); });
    column->addWidget(save);
    QLabel* thanks = PaymentParts::text(QStringLiteral("Thank you for your purchase!"),
                                        TextRole::bodySmall, paper_, ColorRole::onSurfaceVariant);
    QFont italic = thanks->font();
    italic.setItalic(true);
    thanks->setFont(italic);
    thanks->setAlignment(Qt::AlignHCenter);
    column->addWidget(thanks);
    column->addSpacing(8);
    outer->addWidget(paper_);
}

QSize ReceiptDialog::sizeHint() const {
    // The maximum width alone would let the layout settle on its narrower natural width. Asking
    // for kWidth here makes the dialog open at full width where there is room, with the height
    // still taken from the layout.
    return {kWidth, QWidget::sizeHint().height()};
}

QWidget* ReceiptDialog::buildReceiptRow(const QString& label, const QString& value, bool isTotal) {
    auto* rowWidget = new QWidget(paper_);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        PaymentParts::text(label, isTotal ? TextRole::titleMedium : TextRole::bodyMedium, rowWidget,
                           isTotal ? std::nullopt : std::optional(ColorRole::onSurfaceVariant),
                           isTotal),
        1);
    row->addWidget(PaymentParts::data(value, isTotal ? 700 : 500, isTotal ? 18 : 14, rowWidget));
    // Records the pair in the order the rows are built, with the amount last, so the contents can
    // be read without going through the labels.
    rows_.append({label, value});
    return rowWidget;
}

QString ReceiptDialog::picturesFolder() {
    // Qt returns an empty string when the platform offers no such location, and saveTo() turns
    // that into an error.
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

// Returns the path of the file it wrote or throws std::runtime_error; it never reports failure
// through an empty string. The folder is a parameter, so a caller can save somewhere other than
// the pictures folder.
QString ReceiptDialog::saveTo(const QString& folder) const {
    if (folder.isEmpty()) throw std::runtime_error("there is no pictures folder");
    // mkpath() also creates missing parents and succeeds when the folder already exists, so
    // repeated saves pass here.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("the folder %1 cannot be made").arg(folder).toStdString());
    // The picture is drawn without the buttons, on the dialog's own surface colour.
    const QPixmap shot = paper_->grab();
    QImage image(shot.size(), QImage::Format_ARGB32_Premultiplied);
    // The ratio must be set before painting. On a screen with ratio 2, a panel 400 wide gives a
    // pixmap of 800 pixels; with matching ratios the draw at 0, 0 covers the image exactly, while
    // without this it would fill only a quarter of it.
    image.setDevicePixelRatio(shot.devicePixelRatio());
    // A new QImage holds undefined pixels, so it is filled first. The fill also shows through
    // wherever the grabbed panel is transparent, such as outside its rounded corners.
    image.fill(ColorRef(ColorRole::surface).resolve());
    {
        // The inner scope ends the painter before the image is saved; a painter should not still
        // be active on an image being read.
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shot);
    }
    const QString base = QStringLiteral("Korvane_Receipt_%1").arg(options_.transactionId);
    // The first try has no number and later ones count up: "X.png", "X (1).png", up to "X
    // (99).png". After 100 taken names the loop ends and the throw below is reached.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = attempt == 0 ? base + QStringLiteral(".png")
                                          : QStringLiteral("%1 (%2).png").arg(base).arg(attempt);
        QFile file(QDir(folder).filePath(name));
        // Created exclusively: an earlier receipt of the same id is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a name already in use moves on to the next number. Any other cause, such as a
            // folder without write permission, would fail for every name, so it is reported at
            // once.
            if (file.exists()) continue;
            throw std::runtime_error(file.errorString().toStdString());
        }
        // Writes to a QFile are buffered, so a full disk may show only when the buffer is flushed.
        // Checking flush() keeps such a save from being reported as done.
        if (!image.save(&file, "PNG") || !file.flush()) {
            // The reason is copied first because close() and remove() can reset the file's error.
            // Removing the partial file leaves no broken picture and frees the name for the next
            // try.
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw std::runtime_error(
                QStringLiteral("the picture cannot be written: %1").arg(reason).toStdString());
        }
        return file.fileName();
    }
    throw std::runtime_error("too many receipts of this transaction");
}

void ReceiptDialog::saveToGallery() {
    // The messenger outlives this dialog, which is gone once popped.
    QPointer<kv::Messenger> messenger(kv::Messenger::of(this));
    QString error;
    try {
        (void)saveTo(picturesFolder());
    } catch (const std::exception& failure) {
        // The messages above were made with toStdString(), which encodes as UTF-8, so this reads
        // folder names with non-ASCII letters back correctly.
        error = QString::fromUtf8(failure.what());
    }
    // The pop comes after the save, which needs the panel, and it happens on failure too. From
    // here on only the local messenger and error are used, because the dialog's members may no
    // longer exist.
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    if (error.isEmpty()) {
        PaymentParts::showSnackBar(messenger, QStringLiteral("Receipt saved to gallery"),
                                   PaymentParts::BarKind::success);
    } else {
        PaymentParts::showSnackBar(messenger, QStringLiteral("Receipt not saved: %1").arg(error),
                                   PaymentParts::BarKind::error);
    }
}
