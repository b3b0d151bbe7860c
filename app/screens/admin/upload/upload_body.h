#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "app/models/ui/upload_card_model.h"
#include "app/screens/admin/upload/upload_card_delegate.h"
#include "toolkit/ui/controls/refresh_area.h"

class QStackedWidget;
class QScrollArea;
class QVBoxLayout;
class UploadCardView;

// One of the dashboard's three layouts for the active tab: the list (statistics panel as
// its first row), the grid with the statistics panel as its first cell, or the statistics
// panel in a 350-pixel column beside the grid. A tab without cards shows the statistics
// panel above the empty-list panel instead. Every form refreshes by a pull.
class UploadBody : public QWidget {
    Q_OBJECT
public:
    enum class Form { small, medium, large };
    static constexpr int kStatsColumnWidth = 350;

    struct Callbacks {
        kv::RefreshAction refresh;
        std::function<void()> upload;
        std::function<void(const UploadCardModel&, UploadCardAction)> action;
    };

    UploadBody(Form form, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows the tab's cards and statistics; `category` names the empty-list panel's kind.
    void show(const QString& category, const QList<UploadCardModel>& cards,
              const QVariantMap& stats, int columns);

    [[nodiscard]] Form form() const { return form_; }
    [[nodiscard]] bool showsEmptyPanel() const;
    [[nodiscard]] UploadCardView* cardView() const { return view_; }
    [[nodiscard]] QWidget* statsPanel() const { return stats_; }
    [[nodiscard]] QWidget* emptyPanel() const { return empty_; }
    [[nodiscard]] kv::RefreshArea* refreshArea() const;

private:
    Form form_;
    Callbacks callbacks_;
    QStackedWidget* pages_;
    // Cards page.
    QWidget* cardsPage_;
    kv::RefreshArea* cardsRefresh_;
    UploadCardView* view_;
    QVBoxLayout* statsColumn_ = nullptr;  // large form
    // Empty page.
    kv::RefreshArea* emptyRefresh_;
    QScrollArea* emptyScroll_;
    QPointer<QWidget> stats_;
    QPointer<QWidget> empty_;
    QString emptyCategory_;
};
