#pragma once

// What the three details screens share around their page: the route argument (read once,
// when the screen is first shown; without one the screen hands over to its listing), the
// loading indicator while the title is not in its holder's current list (and the single
// exit then), the narrow and wide pages chosen by the window's size, the Play and Buy press
// gates, and the rebuild when the user record changes or the screen becomes the top route
// again (after the payment or player route closes).
//
// It also holds what the three kinds of title do alike: the access rule's answer and the
// marks of the title shown, Buy (the payment screen for the whole title), the watchlist and
// download marks, the share sheet, and the related cards with their quick-action sheet.

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/models/identity/identity_enums.h"
#include "app/models/posters/base_poster_model.h"
#include "app/widgets/details/details_exit.h"
#include "app/widgets/details/details_page.h"
#include "app/widgets/details/press_gate.h"

class QStackedLayout;
class ResponsiveLayout;
struct VideoPlayerArgs;

// A title as the shared parts read it.
struct DetailsTitle {
    BasePosterModel poster;
    QString djLine;     // as stored; the page title-cases it
    QString imagePath;  // stored path; empty for the error image
};

class DetailsScreen : public QWidget {
    Q_OBJECT
public:
    ~DetailsScreen() override;

    // Reads the holders again and shows what they hold now.
    void refresh();

    // The route argument; nullopt before the screen is shown or without one.
    [[nodiscard]] std::optional<QString> titleId() const { return id_; }
    [[nodiscard]] bool showsLoading() const;
    [[nodiscard]] ResponsiveLayout* responsive() const { return layout_; }
    // The shown layout's page; null while loading.
    [[nodiscard]] DetailsPage* page() const;
    [[nodiscard]] bool canPlay() const { return canPlay_; }
    // What the page shows of the title last looked up.
    [[nodiscard]] virtual DetailsContent content() const = 0;

    // The payment screen for the whole title; ignored while it is open.
    void handlePurchasePressed();
    // Marks the title downloaded (a mark only: nothing is fetched); a toast either way.
    void handleDownloadPressed();
    void toggleWatchlist();
    void toggleRelatedWatchlist(const QString& relatedId);
    void handleRelatedContentTap(const QString& relatedId);
    // Whether the quick-action sheet of `related` offers Play (else Buy).
    [[nodiscard]] bool quickSheetCanPlay(const RelatedItem& related) const;
    // The quick-action sheet of a related title; acts on the choice once it closes.
    QCoro::Task<> showQuickActions(QString relatedId);

    // A related card of `poster`.
    [[nodiscard]] static RelatedItem relatedCard(const BasePosterModel& poster, QString imagePath,
                                                 QString detailIcon, QString detail,
                                                 QString sheetLine);

protected:
    // What differs between the kinds of title, besides the virtual steps below.
    struct Kind {
        QString route;          // the screen's own: a related title opens it
        QString fallbackRoute;  // the listing, without an argument
        MediaItemType itemType = MediaItemType::movie;
        kv::ImageStore& (*store)() = nullptr;       // the page's and the payment's images
        kv::ImageStore& (*sheetStore)() = nullptr;  // the quick-action sheet's poster
        DetailsPage::Options page{};                // all but the form and the store
    };

    DetailsScreen(Kind kind, QWidget* parent);

    // Takes the title `id` from its holder; nullopt when the current list lacks it.
    virtual std::optional<DetailsTitle> lookUp(const QString& id) = 0;
    // The section under the title's texts (the seasons, the movies), made once for each page
    // once the title is known; none by default.
    virtual std::unique_ptr<QWidget> section() { return nullptr; }
    // Gives a section made by section() what it shows now. The section is updated in place,
    // never rebuilt, so a tap on it may change it from inside its own handler.
    virtual void updateSection(QWidget& /*section*/) {}
    [[nodiscard]] virtual QList<RelatedItem> related() const = 0;
    // A related title's card, from its holder's current list.
    [[nodiscard]] virtual std::optional<RelatedItem> relatedById(const QString& id) const = 0;
    // What the main button does.
    virtual void play() = 0;
    // A flow of the screen's own runs: no download mark meanwhile, a spinner in its place.
    [[nodiscard]] virtual bool busy() const { return false; }
    // Once, when the argument has been taken.
    virtual void started() {}

    // The content every kind shows alike; `second` is the second fact of the narrow row and
    // `lastMeta` the last fact of the wide meta row.
    [[nodiscard]] DetailsContent commonContent(const DetailsFact& second,
                                               const DetailsFact& lastMeta) const;
    // Pushes a route without waiting (a related title's details).
    void push(const QString& route, const QVariant& argument);
    // Where the viewer stopped `mediaId`; 0 when never played.
    [[nodiscard]] qint64 savedPosition(const QString& mediaId) const;
    // Opens the player with `args`; the play gate holds until the player closes.
    void openPlayer(const VideoPlayerArgs& args);

    void showEvent(QShowEvent* event) override;

    ScreenContext& app_;
    PressGate playGate_;
    PressGate buyGate_;
    bool canPlay_ = false;
    bool isPremium_ = false;
    bool inWatchlist_ = false;
    bool downloaded_ = false;

private:
    std::unique_ptr<DetailsPage> makePage(DetailsPage::Form form);
    // Gives `page` the content of the title last looked up.
    void fill(DetailsPage& page);

    Kind kind_;
    QStackedLayout* stack_;
    QWidget* loading_;
    ResponsiveLayout* layout_;
    DetailsExit exit_;
    bool hasArgument_ = false;
    std::optional<QString> id_;
    std::optional<DetailsTitle> title_;
};
