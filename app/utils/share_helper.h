#pragma once

// The share sheet of a catalogue title: a bottom sheet with five tiles. Only "Copy Link"
// does something (the link on the clipboard and a snack bar); the others just close it.

#include <QCoroTask>
#include <QString>

class QWidget;
struct BasePosterModel;

class ShareHelper {
public:
    // Opens the sheet over `context`'s window; completes once the sheet has closed and its
    // tile's action has run. Callers that do not wait hand it to kv::detach.
    static QCoro::Task<void> showShareSheet(QWidget* context, const BasePosterModel& title);

    // The one form of a title's share link.
    [[nodiscard]] static QString shareLink(const BasePosterModel& title);
    // "Share Movies", "Share Series", "Share Collections".
    [[nodiscard]] static QString heading(const BasePosterModel& title);
};
