/*
 * Switches an upload tab between a page of cards and a page for an empty list, each inside its own
 * refresh area. The constructor builds both pages once, in the layout the form asks for, and
 * show() refills one and brings it to the front. Statistics panels are made anew on each show(),
 * and stats_ follows the latest. Card actions, refreshes and the empty page's upload button all
 * leave through callbacks_.
 */
#include "app/screens/admin/upload/upload_body.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/admin/upload/empty_uploads_widget.h"
#include "app/screens/admin/upload/upload_card_view.h"
#include "app/screens/admin/upload/upload_stats_widget.h"

namespace {

kv::RefreshArea* refreshAround(QWidget* content, const kv::RefreshAction& action, QWidget* parent) {
    kv::RefreshAreaStyle style;
    auto* area = new kv::RefreshArea(style, parent);
    area->setContent(content);
    // An empty action still gives a refresh area, just with nothing added to it.
    if (action) area->addAction(action);
    return area;
}

}  // namespace

UploadBody::UploadBody(Form form, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), form_(form), callbacks_(std::move(callbacks)) {
    setObjectName(form == Form::small    ? QStringLiteral("uploadSmallLayout")
                  : form == Form::medium ? QStringLiteral("uploadMediumLayout")
                                         : QStringLiteral("uploadLargeLayout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    cardsPage_ = new QWidget();
    auto* row = new QHBoxLayout(cardsPage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    view_ = new UploadCardView(form == Form::small ? UploadCardView::Form::list
                                                   : UploadCardView::Form::grid);
    connect(view_, &UploadCardView::actionTriggered, this,
            [this](const UploadCardModel& card, UploadCardAction action) {
                if (callbacks_.action) callbacks_.action(card, action);
            });
    // Only the large form has this column. In the others statsColumn_ stays null, which is how
    // show() knows to put the statistics in with the cards.
    if (form == Form::large) {
        auto* column = new QWidget(cardsPage_);
        column->setObjectName(QStringLiteral("uploadStatsColumn"));
        column->setFixedWidth(kStatsColumnWidth);
        statsColumn_ = new QVBoxLayout(column);
        statsColumn_->setContentsMargins(16, 16, 8, 16);
        row->addWidget(column);
    }
    cardsRefresh_ = refreshAround(view_, callbacks_.refresh, cardsPage_);
    row->addWidget(cardsRefresh_, 1);
    pages_->addWidget(cardsPage_);

    emptyScroll_ = new QScrollArea();
    emptyScroll_->setWidgetResizable(true);
    emptyScroll_->setFrameShape(QFrame::NoFrame);
    emptyScroll_->setObjectName(QStringLiteral("uploadEmptyScroll"));
    emptyRefresh_ = refreshAround(emptyScroll_, callbacks_.refresh, pages_);
    pages_->addWidget(emptyRefresh_);
}

void UploadBody::show(const QString& category, const QList<UploadCardModel>& cards,
                      const QVariantMap& stats, int columns) {
    if (cards.isEmpty()) {
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("uploadEmptyContent"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        auto* panel = new UploadStatsWidget(stats, content);
        column->addWidget(panel);
        auto* empty = new EmptyUploadsWidget(category, callbacks_.upload, content);
        column->addWidget(empty);
        column->addStretch(1);
        emptyScroll_->setWidget(content);  // deletes the previous content
        stats_ = panel;
        empty_ = empty;
        // The hidden card view gives up its old cards as well.
        view_->setCards({}, nullptr);
        pages_->setCurrentWidget(emptyRefresh_);
        return;
    }
    // takeWidget() hands the ownership back, so the content must be deleted here; it returns null,
    // which delete accepts, when the cards were already showing. empty_ pointed into that content
    // and is cleared next.
    delete emptyScroll_->takeWidget();
    empty_ = nullptr;
    auto* panel = new UploadStatsWidget(stats);
    // The small form is a list, so it ignores the requested column count.
    view_->setColumns(form_ == Form::small ? 1 : columns);
    if (statsColumn_) {
        // The column holds this tab's panel only, whichever page showed one last.
        QWidget* column = statsColumn_->parentWidget();
        // The new panel has no parent yet, so this loop cannot find it. Deleting at once, not
        // later, means the column never holds two panels.
        for (auto* old : column->findChildren<UploadStatsWidget*>(Qt::FindDirectChildrenOnly))
            delete old;
        statsColumn_->addWidget(panel, 0, Qt::AlignTop);
        view_->setCards(cards, nullptr);
    } else {
        view_->setCards(cards, panel);
    }
    stats_ = panel;
    pages_->setCurrentWidget(cardsPage_);
}

bool UploadBody::showsEmptyPanel() const {
    // The stack's current page is the only record of which state is shown, so no separate flag can
    // disagree with it.
    return pages_->currentWidget() == emptyRefresh_;
}

kv::RefreshArea* UploadBody::refreshArea() const {
    // Callers get the area of the visible page, so the answer changes after a show() that switches
    // pages.
    return showsEmptyPanel() ? emptyRefresh_ : cardsRefresh_;
}
