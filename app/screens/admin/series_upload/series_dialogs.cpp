/*
 * Builds the small dialogs for titles, episodes and video choice, and turns their answers into
 * plain results. Each one puts its content into a builder, hands that to kv::showDialog and waits;
 * the buttons end the wait through closeDialog with a QVariant. The type of that QVariant carries
 * the meaning, so an answer of any other type, such as the empty one from "Cancel", counts as no
 * choice.
 */
#include "app/screens/admin/series_upload/series_dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/screens/admin/series_upload/series_upload_rules.h"
#include "app/widgets/uploads/upload_dialogs.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

namespace {

// A coloured box with a sign and a line, for the video state of "Edit Episode".
QWidget* noticeBox(const QColor& color, const QString& icon, const QString& text) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("noticeBox"));
    // Makes the plain widget paint the background and border given by its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    // One colour serves twice, at 12 percent for the fill and in full for the border. The selector
    // keeps both off the labels inside.
    box->setStyleSheet(QStringLiteral("#noticeBox { background: %1; border: 1px solid %2; "
                                      "border-radius: 8px; }")
                           .arg(kv::cssColor(kv::withOpacity(color, 0.12)), kv::cssColor(color)));
    auto* row = new QHBoxLayout(box);
    auto* sign = new QLabel;
    sign->setPixmap(kv::iconPixmap(icon, color, 20));
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(kv::cssColor(color)));
    row->addWidget(sign);
    row->addWidget(label, 1);
    return box;
}

// "Cancel" answers nothing; "Save" answers the field's trimmed text, and only when it has some.
void addCancelAndSave(kv::AlertDialog* dialog, kv::TextField* field) {
    // An empty QVariant is neither a string nor an int, so it can't be mistaken for a title or a
    // video choice.
    dialog->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                      [dialog] { closeDialog(dialog, QVariant()); });
    dialog->addAction(QStringLiteral("Save"), kv::ButtonVariant::filled, [dialog, field] {
        const QString text = field->text().trimmed();
        // For a text such as "  " the trimmed result is empty, and the button does nothing: the
        // dialog stays open until there is a title or it is left another way.
        if (!text.isEmpty()) closeDialog(dialog, text);
    });
}

}  // namespace

void showMessage(QWidget* context, const QString& text, bool success) {
    showUploadMessage(context, text, success);
}

// Gives the new title, trimmed and never empty, or nothing when the dialog ends without "Save". An
// unchanged title is returned like any other.
QCoro::Task<std::optional<QString>> editTitle(QWidget* context, QString dialogTitle,
                                              QString fieldLabel, QString current) {
    // Captures copies, so the builder does not depend on this function's parameters when it is
    // run.
    kv::ScreenBuilder builder = [dialogTitle, fieldLabel, current](const kv::RouteSettings&) {
        auto dialog = std::make_unique<kv::AlertDialog>();
        // The handlers need a pointer that still works after the unique_ptr has been moved out to
        // the caller.
        kv::AlertDialog* raw = dialog.get();
        raw->setTitle(dialogTitle);
        auto* field = new kv::TextField;
        field->setLabel(fieldLabel);
        field->setText(current);
        raw->setBody(field);
        addCancelAndSave(raw, field);
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    auto shown = kv::showDialog(context, std::move(builder));
    const QVariant answer = co_await std::move(shown);
    // The type is tested before the text is read, because toString would turn an empty answer into
    // an empty title.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<EpisodeEdit> editEpisode(QWidget* context, QString current, bool hasVideo) {
    // Answers a QString title, or the int 1 for "choose a video".
    kv::ScreenBuilder builder = [current, hasVideo](const kv::RouteSettings&) {
        auto dialog = std::make_unique<kv::AlertDialog>();
        kv::AlertDialog* raw = dialog.get();
        raw->setTitle(QStringLiteral("Edit Episode"));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* field = new kv::TextField;
        field->setLabel(QStringLiteral("Episode Title"));
        field->setText(current);
        column->addWidget(field);
        // `hasVideo` decides the colour, sign and wording together, and below them the look of the
        // button, so both states must be kept in step.
        const QColor color = hasVideo ? kGreen : kOrange;
        column->addWidget(noticeBox(
            color, hasVideo ? "check_circle" : "warning",
            hasVideo ? QStringLiteral("Video uploaded") : QStringLiteral("No video uploaded")));
        auto* video = new QPushButton(hasVideo ? QStringLiteral("Change Video")
                                               : QStringLiteral("Upload Video"));
        video->setObjectName(QStringLiteral("episodeVideoButton"));
        video->setIcon(kv::makeIcon(hasVideo ? "swap_horiz" : "upload",
                                    hasVideo ? QColor(0xFF2196F3) : QColor(Qt::white), 18));
        video->setStyleSheet(
            hasVideo ? QStringLiteral("QPushButton { color: #2196F3; border: 1px solid #2196F3;"
                                      " border-radius: 8px; padding: 8px; background: "
                                      "transparent; }")
                     : QStringLiteral("QPushButton { color: white; background: #FF9800; "
                                      "border-radius: 8px; padding: 8px; }"));
        // Closes with a number in place of text. What stands in the title field is not part of
        // this answer.
        QObject::connect(video, &QPushButton::clicked, raw, [raw] { closeDialog(raw, 1); });
        column->addWidget(video);
        raw->setBody(body);
        addCancelAndSave(raw, field);
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    auto shown = kv::showDialog(context, std::move(builder));
    const QVariant answer = co_await std::move(shown);
    // Starts with neither choice made and goes back like that unless the answer is one of the two
    // known types.
    EpisodeEdit edit;
    // The text "Pilot" arrives as a QString and means save with that title; the int 1 means choose
    // a video; the empty QVariant of "Cancel" matches neither branch.
    if (answer.typeId() == QMetaType::QString) {
        edit.choice = EpisodeEdit::Choice::save;
        edit.title = answer.toString();
    } else if (answer.typeId() == QMetaType::Int) {
        edit.choice = EpisodeEdit::Choice::chooseVideo;
    }
    co_return edit;
}

// Asks whether the picked file should be uploaded, showing its name and size. The size only
// informs: a large file is marked but can still be confirmed.
QCoro::Task<bool> confirmVideo(QWidget* context, QString path) {
    const QFileInfo info(path);
    std::optional<qint64> size;
    // Read once, before the dialog is built. A file that does not exist has no size, and the
    // dialog then leaves that line out instead of showing zero.
    if (info.exists()) size = info.size();
    kv::ScreenBuilder builder = [path, size](const kv::RouteSettings&) {
        auto dialog = std::make_unique<kv::AlertDialog>();
        kv::AlertDialog* raw = dialog.get();
        raw->setTitle(QStringLiteral("Upload Video"));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(QStringLiteral("Selected: ") + fileNameOf(path));
        name->setObjectName(QStringLiteral("selectedFile"));
        name->setWordWrap(true);
        column->addWidget(name);
        if (size) {
            // 1048576 is 1024 times 1024. A file of 524288000 bytes gives exactly 500 and is not
            // yet large; one byte more makes it so.
            const double megabytes = double(*size) / 1048576.0;
            QString text = fileSizeText(*size);
            auto* line = new QLabel(QStringLiteral("Size: ") + text);
            line->setObjectName(QStringLiteral("selectedSize"));
            // The same comparison is made again for the colour below, so a new limit has to be put
            // in both places.
            line->setProperty("large", megabytes > 500);
            line->setStyleSheet(
                QStringLiteral("color: %1;")
                    .arg(megabytes > 500 ? QStringLiteral("#FF9800") : QStringLiteral("#9E9E9E")));
            column->addWidget(line);
        }
        raw->setBody(body);
        raw->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                       [raw] { closeDialog(raw, false); });
        raw->addAction(QStringLiteral("Upload"), kv::ButtonVariant::filled,
                       [raw] { closeDialog(raw, true); });
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    auto shown = kv::showDialog(context, std::move(builder));
    const QVariant answer = co_await std::move(shown);
    // Only a true from "Upload" confirms. "Cancel" answers false, and a dialog closed without a
    // bool counts as false too.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

}  // namespace series_upload
