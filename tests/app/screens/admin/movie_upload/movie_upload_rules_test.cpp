// The movie upload form's rules: the publish-time checks in their order, the price field's
// filter and its reading in whole shillings, the object keys and size texts, the duplicate
// title test, and the draft record's round trip.

#include "app/screens/admin/movie_upload/movie_upload_rules.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace movie_upload;

namespace {

// A form that passes every publish check, with the status left at its default. Cases start from it
// and spoil one or two fields. The title and DJ name carry outer spaces, which lets the tests tell
// where text is trimmed (the record) from where it is kept as typed (the draft).
MovieFormValues complete() {
    MovieFormValues v;
    v.title = QStringLiteral("  Night Run ");
    v.djName = QStringLiteral(" Dj Vornik ");
    v.priceText = QStringLiteral("150.50");
    v.genres = {QStringLiteral("Drama"), QStringLiteral("Action")};
    v.posterPath = QStringLiteral("/tmp/p.jpg");
    v.videoPath = QStringLiteral("/tmp/v.mp4");
    return v;
}

// Runs each case through both checks. validateForm returns the first message that applies, or
// nullopt when the form may be published; validateFormSilent returns only a bool. The two differ
// over the price: the four rows with a price message still expect the silent check to be true.
TEST(MovieUploadRules, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*change)(MovieFormValues&);
        std::optional<QString> message;
        bool ready;
    };
    const Case cases[] = {
        {"complete", [](MovieFormValues&) {}, std::nullopt, true},
        {"no title", [](MovieFormValues& v) { v.title = "   "; }, "Movie title is required", false},
        {"no title wins over everything", [](MovieFormValues& v) { v = MovieFormValues(); },
         "Movie title is required", false},
        {"duplicate title",
         [](MovieFormValues& v) {
             // Genres are cleared as well, so this row also pins the order: a title error is
             // reported before a missing genre.
             v.titleError = "This title already exists. Please choose a different title.";
             v.genres.clear();
         },
         "Please fix the title error before proceeding", false},
        {"no genre",
         [](MovieFormValues& v) {
             // Both the genre and the DJ are missing; the genre message has to come first.
             v.genres.clear();
             v.djName.clear();
         },
         "Please select at least one genre", false},
        {"no DJ", [](MovieFormValues& v) { v.djName = " "; }, "DJ name is required", false},
        {"no poster",
         [](MovieFormValues& v) {
             // With both files missing the poster is asked for first.
             v.posterPath.clear();
             v.videoPath.clear();
         },
         "Please select a movie poster", false},
        {"no video", [](MovieFormValues& v) { v.videoPath.clear(); }, "Please select a video file",
         false},
        {"premium without a price",
         [](MovieFormValues& v) {
             v.status = PosterStatus::premium;
             // 0.99 is above zero as typed but reads as 0 whole shillings, so a premium title at
             // this price counts as unpriced.
             v.priceText = "0.99";
         },
         "Premium content must have a price greater than 0", true},
        {"premium with an empty price",
         [](MovieFormValues& v) {
             v.status = PosterStatus::premium;
             v.priceText = "";
         },
         "Premium content must have a price greater than 0", true},
        {"premium at one shilling",
         [](MovieFormValues& v) {
             v.status = PosterStatus::premium;
             v.priceText = "1";
         },
         std::nullopt, true},
        {"a free public title", [](MovieFormValues& v) { v.status = PosterStatus::Public; },
         std::nullopt, true},
        {"a price beyond 64 bits", [](MovieFormValues& v) { v.priceText = "99999999999999999999"; },
         "Please enter a valid price", true},
        {"a premium price beyond 64 bits",
         [](MovieFormValues& v) {
             // An unreadable price is reported as invalid, ahead of the premium rule that a price
             // must be above 0.
             v.status = PosterStatus::premium;
             v.priceText = QString(400, u'9');
         },
         "Please enter a valid price", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case, so that no change leaks into the next one.
        MovieFormValues values = complete();
        c.change(values);
        EXPECT_EQ(validateForm(values), c.message);
        EXPECT_EQ(validateFormSilent(values), c.ready);
    }
}

TEST(MovieUploadRules, PriceFilterAndWholeShillings) {
    // The filter keeps the leading part that fits digits, one point and at most two decimals, and
    // drops everything from the first character that does not fit. "12a5" therefore becomes "12"
    // and not "125", and "-3" becomes empty because its first character is already refused.
    const std::pair<const char*, const char*> typed[] = {
        {"12.345", "12.34"}, {"1.2.3", "1.2"}, {"1234.567", "1234.56"},
        {"12a5", "12"},      {".", "."},       {"", ""},
        {"abc", ""},         {"0.5", "0.5"},   {"-3", ""},
        {"7.", "7."},        {"٣", ""},  // only ASCII digits
    };
    for (const auto& [text, kept] : typed) EXPECT_EQ(filterPriceInput(text), kept) << text;

    // Zero and nullopt mean different things here. Text holding no number ("", ".", "abc") reads
    // as 0, while a number that is negative, not finite or beyond a signed 64-bit integer reads as
    // nullopt. Fractions are cut off and not rounded: 0.99 gives 0.
    const std::pair<QString, std::optional<qint64>> prices[] = {
        {"150.50", 150},
        {"0.99", 0},
        {"", 0},
        {".", 0},
        {"abc", 0},
        {"1234.56", 1234},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        // Exact: a double would round this to 2^63.
        {"9223372036854775806.99", 9'223'372'036'854'775'806},
        {"9223372036854775808", std::nullopt},
        {QString(400, u'9'), std::nullopt},
        {"1e30", std::nullopt},
        {"1e400", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"-5", std::nullopt},
        {"2.5e3", 2500},
    };
    for (const auto& [text, shillings] : prices)
        EXPECT_EQ(wholeShillings(text), shillings) << text.left(30).toStdString();
}

TEST(MovieUploadRules, KeysNamesSizesAndTheVideoLimit) {
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(posterObjectKey(uuid), "posters/" + uuid + ".jpg");
    // The extension keeps its case and its dot, and starts at the last dot of the file name, so
    // "archive.tar.gz" yields ".gz". Both slash and backslash end a folder name, whichever system
    // the path came from.
    const std::pair<const char*, const char*> videos[] = {
        {"/home/me/Clip.MOV", ".MOV"},
        {"/home/me/clip.mp4", ".mp4"},
        {"/home/me/noextension", ""},
        {"/home/my.films/raw", ""},  // a dot in a folder is no extension
        {R"(C:\Users\me\Videos\film.Avi)", ".Avi"},
        {R"(/mnt/share\odd name.mkv)", ".mkv"},
        {"/home/me/archive.tar.gz", ".gz"},
    };
    for (const auto& [path, ext] : videos)
        EXPECT_EQ(videoObjectKey(uuid, path), "videos/movies/" + uuid + ext) << path;
    EXPECT_EQ(fileNameOf(R"(C:\Users\me\Videos\film.Avi)"), "film.Avi");
    EXPECT_EQ(fileNameOf("/a/b/c.mp4"), "c.mp4");
    EXPECT_EQ(fileNameOf("plain"), "plain");

    // A megabyte is 1,048,576 bytes here: 769,876,541 / 1,048,576 is about 734.2115, shown with
    // two decimals in the record and one on the card.
    EXPECT_EQ(recordSizeText(1'048'576), "1.00 MB");
    EXPECT_EQ(recordSizeText(769'876'541), "734.21 MB");
    EXPECT_EQ(recordSizeText(0), "0.00 MB");
    EXPECT_EQ(cardSizeText(769'876'541), "734.2 MB");

    // The limit itself is still accepted; one byte more is not.
    EXPECT_FALSE(exceedsVideoLimit(kMaxVideoBytes));
    EXPECT_TRUE(exceedsVideoLimit(kMaxVideoBytes + 1));
}

TEST(MovieUploadRules, DuplicateTitlesIgnoreCaseAndSpacesAndRecordsWithoutId) {
    Movie listed;
    listed.id = QStringLiteral("m1");
    listed.title = QStringLiteral(" Night Run");
    // This movie has no id, so a title equal to it is not counted as a duplicate.
    Movie unsaved;
    unsaved.title = QStringLiteral("Ghost Title");
    const QList<Movie> movies{listed, unsaved};
    EXPECT_TRUE(isDuplicateTitle(QStringLiteral("night run  "), movies));
    EXPECT_TRUE(isDuplicateTitle(QStringLiteral("NIGHT RUN"), movies));
    // Titles are compared whole, so one that merely begins with a listed title passes.
    EXPECT_FALSE(isDuplicateTitle(QStringLiteral("Night Runner"), movies));
    EXPECT_FALSE(isDuplicateTitle(QStringLiteral("ghost title"), movies));
}

TEST(MovieUploadRules, RecordTakesTheSnapshotAndDraftsRoundTrip) {
    MovieFormValues values = complete();
    values.status = PosterStatus::premium;
    values.contentRating = ContentRating::r16;
    values.quality = VideoQuality::fullHd_1080p;
    // The snapshot holds its own copy of the values, which is why the edit on the next line has no
    // effect on the movie built from it.
    const PublishSnapshot snapshot = snapshotOf(values);
    values.title = QStringLiteral("edited later");  // never reaches the record
    // The braces hold, in order, the poster key, the video key, the store's file id, the duration
    // and the size text; the movie's id and the uploader's id follow.
    const Movie movie =
        buildMovie(snapshot, {"posters/a.jpg", "videos/movies/b.mp4", "fid-1", "01:05", "1.00 MB"},
                   "id-3", "uid-9");
    EXPECT_EQ(movie.title, "Night Run");
    EXPECT_EQ(movie.djName, "Dj Vornik");
    EXPECT_EQ(movie.price, 150);
    EXPECT_EQ(movie.genres, QStringList({"Drama", "Action"}));
    EXPECT_EQ(movie.status, PosterStatus::premium);
    EXPECT_EQ(movie.contentRating, ContentRating::r16);
    EXPECT_EQ(movie.quality, VideoQuality::fullHd_1080p);
    EXPECT_EQ(movie.posterUrl, "posters/a.jpg");
    EXPECT_EQ(movie.videoPath, "videos/movies/b.mp4");
    EXPECT_EQ(movie.b2FileId, "fid-1");
    EXPECT_EQ(movie.duration, "01:05");
    EXPECT_EQ(movie.fileSize, "1.00 MB");
    EXPECT_EQ(movie.uploaderId, "uid-9");
    EXPECT_EQ(movie.id, "id-3");
    EXPECT_TRUE(movie.createdAt.isValid());

    // The 8 milliseconds check that the timestamp keeps three padded digits, ".008".
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    const QVariantMap draft = draftRecord(values, at);
    EXPECT_EQ(draft.value("title"), "edited later");  // as typed
    EXPECT_EQ(draft.value("djName"), " Dj Vornik ");
    EXPECT_EQ(draft.value("price"), "150.50");
    // Enum values are stored under their names, so renaming one would make drafts already on disk
    // fall back to the defaults tested below.
    EXPECT_EQ(draft.value("contentRating"), "r16");
    EXPECT_EQ(draft.value("quality"), "fullHd_1080p");
    EXPECT_EQ(draft.value("status"), "premium");
    EXPECT_EQ(draft.value("timestamp"), "2026-03-04T05:06:07.008");
    const MovieFormValues back = valuesFromDraft(draft);
    EXPECT_EQ(back.title, values.title);
    EXPECT_EQ(back.djName, values.djName);
    EXPECT_EQ(back.priceText, values.priceText);
    EXPECT_EQ(back.genres, values.genres);
    EXPECT_EQ(back.contentRating, values.contentRating);
    EXPECT_EQ(back.quality, values.quality);
    EXPECT_EQ(back.status, values.status);
    EXPECT_EQ(back.posterPath, values.posterPath);
    EXPECT_EQ(back.videoPath, values.videoPath);

    // An unknown status name, a quality of the wrong type and a missing price do not fail the
    // read; they fall back to draft, 720p and "0".
    const MovieFormValues odd = valuesFromDraft({{"status", "nonsense"}, {"quality", 3}});
    EXPECT_EQ(odd.status, PosterStatus::draft);
    EXPECT_EQ(odd.quality, VideoQuality::hd_720p);
    EXPECT_EQ(odd.priceText, "0");
}

}  // namespace
