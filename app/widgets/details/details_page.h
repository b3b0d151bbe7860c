#pragma once

// The page the three details screens share, in its narrow or wide form. The screen hands
// it what to show (DetailsContent) and what its controls do (DetailsActions); each change of
// the screen's state hands it new content, which rebuilds the texts and controls in place
// while the header image, the scroll position, the section and the related row stay.
//
// Narrow: a header image (40 % of the window's height) under a dark gradient, then the
// title, the DJ line, the facts, the genres, Play/Buy with the bookmark, Share with the
// download control, the info box, the screen's own section and the related row.
// Wide: a tall header whose backdrop carries the title, DJ line, meta row, genres and the
// two wide buttons on its left; then the section and the related row. No share, download
// or info box.
// The header is the design's HeroSectionWidget; buildNarrow() lays out its MovieInfoWidget.
//
// The round back button stays at the top left as the page scrolls; once the content scrolls
// under it, it sits on a pinned opaque bar of the page's colour, so it never lies over text
// or controls.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/custom_image_widget.h"
#include "app/widgets/details/info_rows.h"
#include "app/widgets/details/meta_tags.h"
#include "app/widgets/details/related_row.h"
#include "toolkit/ui/controls/button.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
namespace kv {
class ImageStore;
}  // namespace kv

struct DetailsContent {
    QString title;      // title-cased
    QString djLine;     // the narrow form shows it even when empty, the wide one only when not
    QString imagePath;  // stored path; empty shows the error image
    QList<DetailsFact> facts;      // the narrow facts row
    QString metaTag;               // the wide meta row's tag
    QList<DetailsFact> metaFacts;  // the wide meta row after the tag
    QStringList genres;
    bool canPlay = false;
    QString playLabel = QStringLiteral("Play Now");      // narrow, with access
    QString widePlayLabel = QStringLiteral("Play Now");  // wide, with access
    bool playEnabled = true;
    bool widePlayShown = true;
    bool inWatchlist = false;
    bool downloaded = false;
    bool downloadBusy = false;  // a spinner and no action
    QList<InfoRow> infoRows;
    QString sectionHeading;      // narrow; no heading when empty
    QString wideSectionHeading;  // wide
};

struct DetailsActions {
    std::function<void()> play;
    std::function<void()> watchlist;
    std::function<void()> share;
    std::function<void()> download;
    std::function<void()> back;
    RelatedRow::ItemAction openRelated;
    RelatedRow::ItemAction relatedQuickActions;
};

class DetailsPage : public QWidget {
    Q_OBJECT
public:
    enum class Form { narrow, wide };
    struct Options {
        Form form = Form::narrow;
        kv::ImageStore* store = nullptr;  // header and related cards
        qreal wideHeaderShare = 0.9;      // of the window's height
        qreal wideTextShare = 6.0 / 8;    // of the width, for the header's text column
        bool relatedInWide = true;
    };

    // The pinned bar behind the back button: a toolbar's usual height.
    static constexpr int kTopBarHeight = 56;

    DetailsPage(Options options, DetailsActions actions, QWidget* parent = nullptr);
    ~DetailsPage() override;

    // Shows `content`; the section, if any, stays under the new heading.
    void setContent(const DetailsContent& content);
    // The screen's own section (may be null), under the heading. Rebuilding the content keeps
    // it, so its owner updates it in place, from inside its own handlers too.
    void setSection(std::unique_ptr<QWidget> section);
    void setRelated(QList<RelatedItem> items);

    [[nodiscard]] Form form() const { return options_.form; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    [[nodiscard]] RelatedRow* relatedRow() const { return related_; }
    [[nodiscard]] CustomImageWidget* headerImage() const { return image_; }
    [[nodiscard]] QWidget* section() const { return section_; }
    // Null where the form has none.
    [[nodiscard]] kv::Button* playButton() const { return play_; }
    [[nodiscard]] QPushButton* watchlistButton() const { return watchlist_; }
    [[nodiscard]] kv::Button* shareButton() const { return share_; }
    [[nodiscard]] kv::Button* downloadButton() const { return download_; }
    [[nodiscard]] QToolButton* backButton() const { return back_; }
    // Behind the back button while the content lies under it; hidden at the top.
    [[nodiscard]] QWidget* topBar() const { return topBar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class HeroSectionWidget;
    class TopBar;
    void buildNarrow(const DetailsContent& content, QVBoxLayout* column);
    void buildWideText(const DetailsContent& content, QVBoxLayout* column);
    using Action = std::function<void()> DetailsActions::*;
    // `button` runs `action` when clicked.
    void runOnClick(QAbstractButton* button, Action action);
    // The same, in a focus wrapper whose select key runs `action` only while `active`.
    QWidget* actionControl(QAbstractButton* button, Action action, bool active, QWidget* row);
    QWidget* actionRow(const DetailsContent& content);
    QWidget* secondaryRow(const DetailsContent& content);
    void setImage(const QString& path);
    void fitHeader();
    // The bar over the viewport's top and the back button on it, above the scrolled page.
    void placeTopBar();

    Options options_;
    DetailsActions actions_;
    QScrollArea* scroll_;
    HeroSectionWidget* hero_;
    QPointer<CustomImageWidget> image_;
    QString imagePath_;
    bool imageSet_ = false;
    QWidget* body_;
    RelatedRow* related_;
    QWidget* topBar_;  // a TopBar
    QToolButton* back_;
    QPointer<QWidget> section_;
    QPointer<kv::Button> play_;
    QPointer<QPushButton> watchlist_;
    QPointer<kv::Button> share_;
    QPointer<kv::Button> download_;
    std::optional<int> pendingOffset_;
};
