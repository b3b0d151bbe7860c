#pragma once

// The dialogs and coloured messages of the series upload screen and its Seasons page. Each
// dialog is a route over the screen's navigator, awaited without a nested event loop; a
// dialog dismissed by the barrier answers as its "Cancel" does.

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/widgets/uploads/upload_dialogs.h"

class QWidget;

namespace series_upload {

inline const QColor kGreen{0xFF4CAF50};
inline const QColor kRed{0xFFF44336};
inline const QColor kOrange{0xFFFF9800};

// A snack bar with `text` on green (success) or red.
void showMessage(QWidget* context, const QString& text, bool success);

// A title field; "Save" with an empty trimmed text keeps the dialog open. The trimmed
// text, or nullopt for "Cancel".
QCoro::Task<std::optional<QString>> editTitle(QWidget* context, QString dialogTitle,
                                              QString fieldLabel, QString current);

// "Edit Episode": the title field and the video box, whose button closes the dialog and
// asks for a video instead.
struct EpisodeEdit {
    enum class Choice { cancel, save, chooseVideo };
    Choice choice = Choice::cancel;
    QString title;
};
QCoro::Task<EpisodeEdit> editEpisode(QWidget* context, QString current, bool hasVideo);

// "Upload Video" for the chosen file: its name and, when its size can be read, the size
// (orange above 500 MB). True for "Upload".
QCoro::Task<bool> confirmVideo(QWidget* context, QString path);

}  // namespace series_upload
