// An uploader publishes a series through the real window: its details and poster, two
// seasons of two episodes each with their videos picked in the desktop's file dialog, its
// price, and the publish. The first try meets a store that fails after its second file: the
// publish fails with its message and a viewer finds no trace of the series; the retry
// publishes one series, which the dashboard lists.

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTabBar>

#include "app/screens/admin/series_upload/episode_list_view.h"
#include "tests/journeys/support/uploads.h"

namespace kv::journey {

namespace {

using series_upload::EpisodeListView;

// Builds a series of two seasons in the form, publishes it against a failing store and again once
// the fault is removed, and checks the catalogue through a separate viewer account. The form
// helpers find widgets by what is on the screen at that moment, with the newest season taken as
// the lowest card. The catalogue helpers read documents over the network with a token that
// traces() obtains and seriesTitled() also uses, so traces() has to be called first.
class UploadSeriesJourney : public UploadJourney {
protected:
    void openTabOfForm(int index) {
        auto* tabs = qobject_cast<QTabBar*>(waitFor(QStringLiteral("seriesTabs")));
        ASSERT_TRUE(tabs);
        // The tabs of a QTabBar are not widgets of their own, so the click is aimed at the middle
        // of the tab's rectangle. Indexes start at 0; the test uses 1 for seasons, 2 for the price
        // and 3 for the status.
        click(tabs, tabs->tabRect(index).center());
        settle(400ms);
    }

    QList<QWidget*> shown(const char* name) {
        QList<QWidget*> out;
        for (QWidget* w : window()->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible()) out.append(w);
        // Sorted top to bottom by screen position, which can be compared even between widgets with
        // different parents. addSeason and lastList rely on this order when they take the last
        // card.
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        return out;
    }

    // The episode list of the last season card (the page is rebuilt after each change, so it
    // is looked up anew every time).
    EpisodeListView* lastList() {
        // Null when there is no season card, or when the card holds no list, so callers test the
        // result first.
        const QList<QWidget*> cards = shown("seasonCard");
        return cards.isEmpty() ? nullptr : cards.last()->findChild<EpisodeListView*>();
    }

    // Adds a season of two episodes, each given `video` through its video button.
    void addSeason(const QString& video) {
        // The new card is recognised by the count alone: the second call starts with 1 and waits
        // for 2.
        const int before = int(shown("seasonCard").size());
        // Tried first and replaced by the other button when it is not found, so the same helper
        // adds the first season and later ones.
        if (QWidget* empty = find(QStringLiteral("emptyAddSeason")))
            click(empty);
        else
            click(waitFor(QStringLiteral("fabAddSeason")));
        ASSERT_TRUE(waitUntil([&] { return int(shown("seasonCard").size()) == before + 1; }, 10s));
        // The toggle is clicked only when the list is missing or hidden; on an open card the click
        // would close it.
        if (!lastList() || !lastList()->isVisible())
            click(shown("seasonCard").last()->findChild<QWidget*>(QStringLiteral("toggleSeason")));
        for (int i = 0; i < 2; ++i) {
            // Fetched again on each pass, because adding the first episode rebuilds the page and
            // the earlier pointer may be gone.
            QWidget* add =
                shown("seasonCard").last()->findChild<QWidget*>(QStringLiteral("addEpisode"));
            ASSERT_TRUE(add && wheelUntilVisible(add));
            click(add);
            settle(300ms);
        }
        // Makes sure that rows 0 and 1 both exist before the loop below asks for their button
        // rectangles.
        ASSERT_TRUE(lastList() && lastList()->episodes().size() == 2);
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            ASSERT_TRUE(wheelUntilVisible(lastList()));
            // Taken after the scrolling and used at once for this click only; the wait further
            // down looks the list up again.
            EpisodeListView* list = lastList();
            // The button is an area within a row of the view, so the click goes to the viewport at
            // the centre of that area.
            click(list->viewport(), list->buttonRect(row, EpisodeListView::Button::video).center());
            pickFile(video);
            clickButton(QStringLiteral("Upload"));
            ASSERT_TRUE(waitUntil(
                [&] {
                    // value(row) gives an empty episode when the row is not there, so a list
                    // caught in the middle of a rebuild counts as not ready yet.
                    return lastList() && !lastList()->episodes().value(row).videoPath.isEmpty();
                },
                10s))
                << "episode " << row + 1 << " did not take its video";
        }
    }

    // What a viewer reads of the catalogue's series, seasons and episodes that name `title`
    // or belong to a series of that title: the number of such documents.
    int traces(const QString& title) {
        // The reader account is created on the first call and its token kept for later ones.
        // Reading as a viewer shows what such an account can see, not what the uploader can.
        if (viewerToken_.isEmpty()) {
            const QJsonObject reply =
                admin("POST", QStringLiteral("/seed"),
                      {{"users", QJsonArray{QJsonObject{
                                     {"email", QStringLiteral("reader-%1@korvane.test").arg(ns)},
                                     {"password", QStringLiteral("reader-pass-1")},
                                     {"displayName", QStringLiteral("Reader")},
                                     {"role", QStringLiteral("viewer")}}}}});
            // A missing key anywhere in this chain ends in an empty string, which the expectation
            // below reports.
            viewerToken_ =
                reply.value("users").toArray().first().toObject().value("idToken").toString();
        }
        EXPECT_FALSE(viewerToken_.isEmpty());
        QStringList seriesIds;
        int found = 0;
        // Series must come first: their ids are gathered in this pass and used to recognise the
        // seasons and episodes in the next two.
        for (const QString& collection :
             {QStringLiteral("series"), QStringLiteral("seasons"), QStringLiteral("episodes")}) {
            const QJsonArray docs = viewerList(collection);
            for (const QJsonValue& doc : docs) {
                // The whole document is searched as text, so the title is found in whatever field
                // holds it. It must not contain characters that JSON escapes, such as quotes.
                const QString text =
                    QString::fromUtf8(QJsonDocument(doc.toObject()).toJson(QJsonDocument::Compact));
                const QString name = doc.toObject().value("name").toString();
                bool belongs = text.contains(title);
                // A series whose name ends in "/series/abc" adds the id "abc"; a season that
                // mentions "abc" anywhere then counts, even if it does not carry the title.
                for (const QString& id : seriesIds) belongs = belongs || text.contains(id);
                if (!belongs) continue;
                ++found;
                if (collection == QLatin1String("series"))
                    seriesIds.append(name.section(QLatin1Char('/'), -1));
            }
        }
        return found;
    }
    // How many series documents a viewer reads with `title`.
    int seriesTitled(const QString& title) {
        int found = 0;
        // Counts documents, not occurrences: a series that holds the title in two fields still
        // adds 1.
        for (const QJsonValue& doc : viewerList(QStringLiteral("series")))
            if (QJsonDocument(doc.toObject()).toJson().contains(title.toUtf8())) ++found;
        return found;
    }

private:
    QJsonArray viewerList(const QString& collection) {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(cloud.documentsUrl(base).toString() + QLatin1Char('/') +
                                     collection + QStringLiteral("?pageSize=300")));
        request.setRawHeader("Authorization", "Bearer " + viewerToken_.toUtf8());
        // Declared after the manager so that it is destroyed first. The manager is the reply's
        // parent and would otherwise delete it before the unique_ptr does.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // The result is not needed here: a reply that never finishes has no status code, which
        // reads as 0 and fails the next check.
        waitUntil([&] { return reply->isFinished(); }, 30s);
        // The body in the message is read only when the check fails, so on success it is still
        // there for the parsing below.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << collection.toStdString() << ": " << reply->readAll().toStdString();
        // A reply without "documents" gives an empty array, so an empty collection counts as no
        // documents.
        return QJsonDocument::fromJson(reply->readAll()).object().value("documents").toArray();
    }
    QString viewerToken_;
};

TEST_F(UploadSeriesJourney, TwoSeasonsFailWholeThenPublishOnce) {
    ASSERT_NO_FATAL_FAILURE(signInDj());
    const QString poster = makePoster(QStringLiteral("series.jpg"));
    const QString video = makeVideo(QStringLiteral("episode.mp4"));

    openUploadForm(QStringLiteral("createSeriesOption"), QStringLiteral("/series-upload-screen"));
    const QString title = QStringLiteral("Night Watch Tales");
    click(QStringLiteral("posterBox"));
    pickFile(poster);
    typeInto(waitFor(QStringLiteral("seriesTitleField")), title);
    typeInto(waitFor(QStringLiteral("djNameField")), QStringLiteral("Dj Journey"));
    clickButton(QStringLiteral("Drama"));
    snap(QStringLiteral("details"));

    openTabOfForm(1);
    ASSERT_NO_FATAL_FAILURE(addSeason(video));
    ASSERT_NO_FATAL_FAILURE(addSeason(video));
    snap(QStringLiteral("seasons"));

    openTabOfForm(2);
    typeInto(waitFor(QStringLiteral("seriesPriceField")), QStringLiteral("300"));
    snap(QStringLiteral("pricing"));
    openTabOfForm(3);
    click(waitFor(QStringLiteral("status_public")));

    // The store takes two files, then fails.
    admin("POST", QStringLiteral("/faults"),
          {{QStringLiteral("path"), QStringLiteral("/b2api/v2/b2_upload_file/*")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 500},
           {QStringLiteral("after"), 2},
           {QStringLiteral("count"), 100}});
    // The form holds a poster and four episode videos. With two uploads let through, the publish
    // breaks partway, and the count of 100 leaves further attempts failing as well.
    clickButton(QStringLiteral("Publish"));
    ASSERT_TRUE(waitUntil([&] { return snackBar().contains(QStringLiteral("failed")); }, 120s))
        << "no failure shown; " << snackBar().toStdString();
    snap(QStringLiteral("failed"));
    EXPECT_EQ(traces(title), 0) << "a viewer can read what the failed publish wrote";

    admin("DELETE", QStringLiteral("/faults"));
    // Lets the failure message go, so that it is not on show when the retry starts.
    waitUntil([&] { return snackBar().isEmpty(); }, 15s);
    // The form is not filled in again: the retry depends on it having kept its input through the
    // failure.
    clickButton(QStringLiteral("Publish"));
    waitForShell(QStringLiteral("AdminGate"), 120s);
    snap(QStringLiteral("published"));
    auto* tabs = qobject_cast<QTabBar*>(waitFor(QStringLiteral("uploadTabs")));
    ASSERT_TRUE(tabs);
    click(tabs, tabs->tabRect(1).center());
    // Kept in a variable and asserted after the snap, so that a picture of the tab exists when the
    // series is missing too.
    const bool listed = waitUntil([&] { return dashboardCard(title).isValid(); }, 20s);
    snap(QStringLiteral("series-tab"));
    ASSERT_TRUE(listed) << "the dashboard does not list the series";
    // A series document left over from the failed try would make this 2.
    EXPECT_EQ(seriesTitled(title), 1) << "one series";
    // Also shows that traces() does find a series that exists, which gives the 0 after the failed
    // try its meaning.
    EXPECT_GE(traces(title), 1);
    snap(QStringLiteral("listed"));
}

}  // namespace

}  // namespace kv::journey
