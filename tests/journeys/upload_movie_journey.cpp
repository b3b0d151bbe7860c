// An uploader publishes a movie through the real window: "Upload Content", the movie form,
// its poster and video picked in the desktop's file dialog, the title typed and checked,
// genres and a price, the publish with its progress, and the dashboard listing the movie. A
// file that is no video is refused before anything is sent. An upload screen left by
// "Discard" gives back the shell as it was, its side navigation leading to Profile and Logout.

#include <QAbstractButton>

#include "app/gates/nav_bar_base.h"
#include "tests/journeys/support/uploads.h"

namespace kv::journey {

namespace {

class UploadMovieJourney : public UploadJourney {};

TEST_F(UploadMovieJourney, DiscardReturnsToTheShellThenAMovieIsPublished) {
    ASSERT_NO_FATAL_FAILURE(signInDj());
    snap(QStringLiteral("dashboard"));

    // Something typed, then left by the back arrow and "Discard".
    openUploadForm(QStringLiteral("uploadMovieOption"), QStringLiteral("/movie-upload-screen"));
    typeInto(waitFor(QStringLiteral("titleField")), QStringLiteral("Left Behind"));
    click(QStringLiteral("backButton"));
    clickButton(QStringLiteral("Discard"));
    waitForShell(QStringLiteral("AdminGate"));
    ASSERT_TRUE(waitFor(QStringLiteral("UploadScreen")));
    snap(QStringLiteral("discarded"));
    openTab(QStringLiteral("Profile"));
    QWidget* logout = waitFor(QStringLiteral("profileLogout"));
    ASSERT_TRUE(logout && wheelUntilVisible(logout)) << "Logout is out of reach";
    snap(QStringLiteral("profile-from-the-shell"));
    openTab(QStringLiteral("Upload"));
    ASSERT_TRUE(waitFor(QStringLiteral("UploadScreen")));

    // The movie form: poster, then a file that is no video, then the real video.
    const QString poster = makePoster(QStringLiteral("night-poster.jpg"));
    const QString empty = makeJunk(QStringLiteral("empty.mp4"));
    const QString text = makeJunk(QStringLiteral("notes.mp4"), "these are notes, not a video");
    const QString video = makeVideo(QStringLiteral("night-run.mp4"), 6, true);
    openUploadForm(QStringLiteral("uploadMovieOption"), QStringLiteral("/movie-upload-screen"));
    click(QStringLiteral("posterBox"));
    pickFile(poster);
    ASSERT_TRUE(waitFor(QStringLiteral("removePoster"), 10s)) << "the poster was not taken";
    for (const QString& junk : {empty, text}) {
        SCOPED_TRACE(junk.toStdString());
        click(QStringLiteral("videoBox"));
        pickFile(junk);
        ASSERT_TRUE(waitUntil([&] { return !snackBar().isEmpty(); }, 10s))
            << "no message for a file that is no video";
        EXPECT_TRUE(snackBar().contains(QStringLiteral("duration"))) << snackBar().toStdString();
        EXPECT_FALSE(find(QStringLiteral("removeVideo"))) << "a file that is no video was taken";
        snap(QStringLiteral("no-video-refused"));
        waitUntil([&] { return snackBar().isEmpty(); }, 10s);
    }
    EXPECT_EQ(storedUploads(), 0) << "something reached the store";
    click(QStringLiteral("videoBox"));
    pickFile(video);
    ASSERT_TRUE(waitFor(QStringLiteral("removeVideo"), 20s)) << "the video was not taken";

    const QString title = QStringLiteral("Night Run Home");
    typeInto(waitFor(QStringLiteral("titleField")), title);
    settle(1200ms);  // the title is checked 800 ms after the last key
    typeInto(waitFor(QStringLiteral("djField")), QStringLiteral("Dj Journey"));
    clickButton(QStringLiteral("Drama"));
    clickButton(QStringLiteral("Action"));
    typeInto(waitFor(QStringLiteral("priceField")), QStringLiteral("120"));
    snap(QStringLiteral("filled"));

    // A slow link, so the progress can be seen.
    admin("POST", QStringLiteral("/settings"), {{QStringLiteral("uploadBytesPerSecond"), 4000000}});
    QAbstractButton* publish = waitForButton(QStringLiteral("Publish Movie"));
    ASSERT_TRUE(publish);
    ASSERT_TRUE(wheelUntilVisible(publish));
    click(publish);
    ASSERT_TRUE(waitUntil([&] { return showsText(QStringLiteral("Video: ")); }, 30s))
        << "no progress of the video shown";
    // The speed is worked out over whole seconds: after the first one it shows.
    EXPECT_TRUE(waitUntil([&] { return showsText(QStringLiteral(" MB/s)")); }, 10s))
        << "no speed shown";
    EXPECT_TRUE(showsText(QStringLiteral("Left: "))) << "no time left shown";
    snap(QStringLiteral("publishing"));

    waitForShell(QStringLiteral("AdminGate"), 120s);
    ASSERT_TRUE(
        waitUntil([&] { return snackBar() == QLatin1String("Movie published successfully"); }, 10s))
        << snackBar().toStdString();
    snap(QStringLiteral("published"));
    ASSERT_TRUE(waitUntil([&] { return dashboardCard(title).isValid(); }, 20s))
        << "the dashboard does not list the movie";
    admin("POST", QStringLiteral("/settings"), {{QStringLiteral("uploadBytesPerSecond"), 0}});
    EXPECT_EQ(storedUploads(), 2) << "a poster and a video";
    snap(QStringLiteral("listed"));
}

}  // namespace

}  // namespace kv::journey
