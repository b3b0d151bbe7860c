// An uploader publishes a collection through the real window: its title, DJ and genre, two
// movie entries each with a poster and a video picked in the desktop's file dialog, the
// bundle's price worked out from theirs, the publish, and the dashboard listing it.

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>

#include "tests/journeys/support/uploads.h"

namespace kv::journey {

namespace {

// Fills the collection form page by page and then looks for the result in the dialog and on the
// dashboard. Every movie card uses the same object names for its fields, so a field is reached
// through the position of its card: entryCard picks the card, inCard searches inside it, and
// fillEntry types and picks files through both. Entries are added one at a time, each filled
// before the next card is asked for.
class UploadCollectionJourney : public UploadJourney {
protected:
    // The Movies page's card `index` (in the order shown).
    QWidget* entryCard(int index) {
        QList<QWidget*> cards;
        // Hidden cards are left out, so `index` counts only what the user sees.
        for (QWidget* card : window()->findChildren<QWidget*>(QStringLiteral("movieCard")))
            if (card->isVisible()) cards.append(card);
        // findChildren follows the widget tree, not the screen, so the cards are sorted by height
        // on the screen: of two cards at y 420 and y 180, the one at 180 becomes index 0.
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        // Null past the last card lets fillEntry poll until a newly added card appears.
        return index < cards.size() ? cards[index] : nullptr;
    }
    QWidget* inCard(int index, const char* name) {
        QWidget* card = entryCard(index);
        return card ? card->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    }

    // Each step looks its card up again, so no pointer is held across a file pick that may change
    // the page. A failed ASSERT leaves only this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void fillEntry(int index, const QString& title, const QString& price, const QString& poster,
                   const QString& video) {
        ASSERT_TRUE(waitUntil([&] { return entryCard(index) != nullptr; }, 10s))
            << "no card for entry " << index;
        typeInto(inCard(index, "movieTitleField"), title);
        typeInto(inCard(index, "moviePriceField"), price);
        click(inCard(index, "posterButton"));
        // Answers the dialog opened by the click just before, so the two must stay paired: poster
        // first, then video.
        pickFile(poster);
        click(inCard(index, "videoButton"));
        pickFile(video);
    }
};

TEST_F(UploadCollectionJourney, TwoMoviesWithTheirPostersArePublishedAsABundle) {
    ASSERT_NO_FATAL_FAILURE(signInDj());
    // Two formats and sizes with the same 2:3 shape: 1200 x 1800 and 500 x 750. One video file
    // serves both entries.
    const QString posterA = makePoster(QStringLiteral("first.jpg"), QSize(1200, 1800));
    const QString posterB = makePoster(QStringLiteral("second.png"), QSize(500, 750));
    const QString video = makeVideo(QStringLiteral("entry.mp4"));

    openUploadForm(QStringLiteral("createCollectionOption"),
                   QStringLiteral("/collection-upload-screen"));
    const QString title = QStringLiteral("Night Shift Pair");
    typeInto(waitFor(QStringLiteral("collectionTitleField")), title);
    snap(QStringLiteral("details"));
    clickButton(QStringLiteral("Next"));
    typeInto(waitFor(QStringLiteral("djField")), QStringLiteral("Dj Journey"));
    clickButton(QStringLiteral("Drama"));
    snap(QStringLiteral("dj-and-genre"));
    clickButton(QStringLiteral("Next"));

    click(waitFor(QStringLiteral("addMovieButton")));
    ASSERT_NO_FATAL_FAILURE(
        fillEntry(0, QStringLiteral("First Night"), QStringLiteral("100"), posterA, video));
    click(waitFor(QStringLiteral("addMovieButton")));
    // The new card is expected below the first, hence index 1.
    ASSERT_NO_FATAL_FAILURE(
        fillEntry(1, QStringLiteral("Second Night"), QStringLiteral("150"), posterB, video));
    snap(QStringLiteral("movies"));
    clickButton(QStringLiteral("Next"));

    // The bundle's price, worked out from the entries'.
    QWidget* summary = waitFor(QStringLiteral("pricingSummary"));
    ASSERT_TRUE(summary);
    // The 2 stands for the entries filled above; adding another changes this text and the one in
    // the published dialog.
    EXPECT_TRUE(showsText(QStringLiteral("Included Movies (2)")));
    snap(QStringLiteral("pricing"));
    clickButton(QStringLiteral("Next"));

    click(waitFor(QStringLiteral("status_public")));
    QAbstractButton* publish = waitForButton(QStringLiteral("Publish Collection"));
    ASSERT_TRUE(publish);
    click(publish);
    ASSERT_TRUE(waitFor(QStringLiteral("collectionPublishedDialog"), 120s))
        << "the collection was not published";
    EXPECT_TRUE(showsText(QStringLiteral("2 movies uploaded successfully")));
    snap(QStringLiteral("published"));
    clickButton(QStringLiteral("Close"));
    waitForShell(QStringLiteral("AdminGate"));
    auto* tabs = qobject_cast<QTabBar*>(waitFor(QStringLiteral("uploadTabs")));
    ASSERT_TRUE(tabs);
    click(tabs, tabs->tabRect(2).center());
    // The tab was clicked by its index, so its name is checked: a changed tab order then fails
    // here and not as a missing card.
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Collections"));
    ASSERT_TRUE(waitUntil([&] { return dashboardCard(title).isValid(); }, 20s))
        << "the dashboard does not list the collection";
    snap(QStringLiteral("listed"));
}

}  // namespace

}  // namespace kv::journey
