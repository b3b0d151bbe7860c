#pragma once

// The messages and confirmations the upload screens share. Each dialog is a route over the
// screen's navigator, awaited without a nested event loop; a dialog dismissed by the barrier
// answers as its "Cancel" does.

#include <QCoroTask>
#include <QString>
#include <QVariant>

class QPushButton;
class QWidget;

// A floating snack bar with `text` and a white icon, on green (success) or red.
void showUploadMessage(QWidget* context, const QString& text, bool success);
// The same on orange with a warning sign: the upload went through, a later step did not.
void showUploadWarning(QWidget* context, const QString& text);

// "Upload failed: <error>", the prefix once: the upload service's own refusal already
// starts with it.
[[nodiscard]] QString uploadFailureMessage(const QString& error);

// Closes the dialog route holding `dialog` with `value` as its answer.
void closeDialog(QWidget* dialog, const QVariant& value);
// Paints a dialog action in the error colour.
void paintDestructive(QPushButton* button);

// Title, message, "Cancel" and a confirming action in the error colour: true for it.
QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message,
                                     QString confirmText);
// "Unsaved Changes": true for "Discard".
QCoro::Task<bool> confirmDiscard(QWidget* context);
