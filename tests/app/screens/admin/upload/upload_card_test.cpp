// What a card and the empty-list panel say, offscreen: the badge and publish action of every
// status, the genres line, the age from a fixed clock, and the panel's texts per kind.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/screens/admin/upload/empty_uploads_widget.h"
#include "app/screens/admin/upload/upload_card_view.h"

namespace {

// Compares the delegate's whole text list for each status, then checks genres and a recent age on
// a second card.
TEST(UploadCard, EachStatusHasItsBadgeAndPublishActionAndTheTextsReadAsShown) {
    UploadCardView view(UploadCardView::Form::list);
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Ages are measured from this fixed noon, so the expected texts do not depend on the day the
    // test runs.
    view.cardDelegate()->setClock([now] { return now; });
    struct Case {
        PosterStatus status;
        const char* badge;
        const char* publish;
    };
    // Only Public offers "Unpublish"; premium, though it has its own badge, is still offered
    // "Publish".
    const Case cases[] = {
        {PosterStatus::Public, "Live", "Unpublish"},
        {PosterStatus::premium, "Premium", "Publish"},
        {PosterStatus::Private, "Private", "Publish"},
        {PosterStatus::draft, "Draft", "Publish"},
        {PosterStatus::pending, "Pending", "Publish"},
        {PosterStatus::rejected, "Rejected", "Publish"},
    };
    for (const Case& c : cases) {
        // The counts sit on both sides of the shortening: 999 stays whole, 1250 becomes "1.3K" and
        // 2000000 becomes "2.0M". 45 days count as one full month, and the empty genre list yields
        // "Unknown Genre".
        UploadCardModel card{QStringLiteral("id"),
                             QString(),
                             QStringLiteral("Night Train"),
                             PosterCategory::series,
                             c.status,
                             1250,
                             999,
                             2000000,
                             now.addDays(-45),
                             {}};
        const QStringList texts = view.cardDelegate()->texts(card);
        // The order matters as well as the words: a text added or moved in the delegate fails
        // every case, and shifts the positions read further down.
        EXPECT_EQ(texts, (QStringList{"Series", c.badge, "Night Train", "Unknown Genre",
                                      "Uploaded 1 months ago", "1.3K", "999", "2.0M", "Edit",
                                      c.publish, "Preview", "Delete"}))
            << c.badge;
    }
    UploadCardModel genres{QStringLiteral("id"),
                           QString(),
                           QStringLiteral("T"),
                           PosterCategory::movies,
                           PosterStatus::draft,
                           0,
                           0,
                           0,
                           now.addSecs(-3 * 3600),
                           {QStringLiteral("Action"), QStringLiteral("Drama")}};
    const QStringList texts = view.cardDelegate()->texts(genres);
    // Positions 3 and 4 are the genres line and the age; 3 * 3600 seconds before the clock reads
    // as 3 hours.
    EXPECT_EQ(texts.mid(3, 2), (QStringList{"Action, Drama", "Uploaded 3 hours ago"}));
}

TEST(UploadCard, TheEmptyPanelIsWordedForItsKindInAnyCase) {
    // The mixed capitals show that case is ignored, and "shorts" stands for a kind without wording
    // of its own, which falls back to "Content".
    const std::pair<const char*, const char*> cases[] = {
        {"movies", "No Movies Yet"},
        {"Series", "No Series Yet"},
        {"COLLECTIONS", "No Collections Yet"},
        {"shorts", "No Content Yet"},
    };
    for (const auto& [category, title] : cases) {
        EmptyUploadsWidget panel(QString::fromLatin1(category), {});
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), title);
        EXPECT_EQ(panel.findChildren<QLabel*>(QStringLiteral("emptyFeature")).size(), 4);
    }
    // Declared before the panel, whose callback holds a reference to it.
    int uploads = 0;
    EmptyUploadsWidget panel(QStringLiteral("movies"), [&] { ++uploads; });
    auto* button = panel.findChild<QPushButton*>(QStringLiteral("emptyUploadButton"));
    // Stops the test here if the button is not found, before the pointer is used.
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text().trimmed(), "Upload First Movie");
    // click() emits its signal synchronously, so the count can be checked without running an event
    // loop.
    button->click();
    EXPECT_EQ(uploads, 1);
}

}  // namespace
