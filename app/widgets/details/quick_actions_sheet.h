#pragma once

// The quick actions of a related title, as a modal bottom sheet: a drag handle, a small
// poster, the title, a line of facts, "Play" or "Buy" and a bookmark. Either control closes
// the sheet and answers what was chosen; the caller acts on it once the sheet is gone.

#include <QCoroTask>
#include <QWidget>

namespace kv {
class ImageStore;
}
class QPushButton;
class QToolButton;

struct QuickActionsInfo {
    QString title;      // title-cased
    QString imagePath;  // stored path; empty for the error image
    QString line;       // "🕓 1h 30m • ⭐ 4.5"
    bool canPlay = false;
    bool inWatchlist = false;
    kv::ImageStore* store = nullptr;
};

enum class QuickAction { none, open, watchlist };

class QuickActionsSheet : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsSheet(const QuickActionsInfo& info, QWidget* parent = nullptr);

    // Opens the sheet over `context`'s window; answers none when it was dismissed. `info` is
    // copied before the sheet opens.
    static QCoro::Task<QuickAction> ask(QWidget* context, const QuickActionsInfo& info);

    [[nodiscard]] QPushButton* openButton() const { return open_; }
    [[nodiscard]] QToolButton* bookmarkButton() const { return bookmark_; }

private:
    void choose(QuickAction action);

    QPushButton* open_;
    QToolButton* bookmark_;
};
