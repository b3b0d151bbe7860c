// The collection upload form's rules: the step ticks and the publish checks with the page each
// one turns to, price reading and its refusals, the bundle figures and their texts, the review
// rows, the object keys and the records a publish writes.

#include "app/screens/admin/collection_upload/collection_upload_rules.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <cmath>
#include <limits>

using namespace collection_upload;

namespace {

// An entry that passes the per-entry checks as long as its title and price do. The two paths just
// have to be filled in, as the rules tested with them look for empty ones.
MovieUploadData entry(const QString& title, double price = 0) {
    MovieUploadData e = MovieUploadData::create();
    e.title = title;
    e.price = price;
    e.posterPath = QStringLiteral("/tmp/p.jpg");
    e.videoPath = QStringLiteral("/tmp/v.mov");
    return e;
}

// The valid form that the cases start from and then spoil in one place. The spaces around the
// title and the DJ's name are there to show where they are trimmed and where they are kept. The
// price is the automatic one: 500 + 499 = 999, less a fifth is 799.2.
CollectionFormValues complete() {
    CollectionFormValues v;
    v.title = QStringLiteral("  Night Runs ");
    v.djName = QStringLiteral(" Dj Vornik ");
    v.genres = {QStringLiteral("Drama"), QStringLiteral("Action")};
    v.entries = {entry("First", 500), entry("Second", 499)};
    v.bundlePrice = 799.2;
    return v;
}

// The tick of each step in page order, so a whole row of ticks can be compared at once.
QList<bool> ticks(const CollectionFormValues& v) {
    QList<bool> out;
    for (int step = 0; step < kStepCount; ++step) out.append(isStepComplete(step, v));
    return out;
}

}  // namespace

// Each row changes a complete form and names the message and the page expected from it. Where
// several faults exist the first check in order wins, which is why an empty form complains about
// its title.
TEST(CollectionUploadRules, ChecksInOrderWithTheirStepJumps) {
    struct Case {
        const char* what;
        void (*change)(CollectionFormValues&);
        // Empty when the publish is to be accepted; the step is then not looked at.
        std::optional<QString> message;
        Step step;
        bool ticked;  // the Publish step ticked though the publish is refused
    };
    // The price rows cover each way out of range: below zero, not a number, and too large. "1e400"
    // is beyond a double and reads as infinity, while 1e19 is a fine double but exceeds the
    // largest 64-bit count, about 9.22e18.
    const Case cases[] = {
        {"complete", [](CollectionFormValues&) {}, std::nullopt, Step::details, false},
        {"empty form wins with the title", [](CollectionFormValues& v) { v = {}; },
         "Collection title is required", Step::details, false},
        {"title of spaces", [](CollectionFormValues& v) { v.title = "   "; },
         "Collection title is required", Step::details, false},
        {"no DJ", [](CollectionFormValues& v) { v.djName = " "; }, "DJ name is required",
         Step::djAndGenre, false},
        {"no genre", [](CollectionFormValues& v) { v.genres.clear(); },
         "Please select at least one genre", Step::djAndGenre, false},
        {"no entry", [](CollectionFormValues& v) { v.entries.clear(); },
         "Please add at least one movie", Step::movies, false},
        {"second entry's title of spaces",
         [](CollectionFormValues& v) { v.entries[1].title = "  "; }, "All movies must have titles",
         Step::movies, true},
        {"no poster", [](CollectionFormValues& v) { v.entries[1].posterPath.clear(); },
         "All movies must have posters", Step::movies, false},
        {"no video", [](CollectionFormValues& v) { v.entries[0].videoPath.clear(); },
         "All movies must have video files", Step::movies, false},
        {"the first entry's fault is told first",
         [](CollectionFormValues& v) {
             // Within one entry a missing title is reported before a missing video. Here the video
             // message still wins, which shows that the checks finish the first entry before they
             // look at the second.
             v.entries[0].videoPath.clear();
             v.entries[1].title.clear();
         },
         "All movies must have video files", Step::movies, false},
        {"negative entry price", [](CollectionFormValues& v) { v.entries[1].price = -5; },
         "Movie prices must be valid amounts of 0 or more", Step::movies, false},
        {"infinite entry price",
         [](CollectionFormValues& v) { v.entries[0].price = parsePrice("1e400"); },
         "Movie prices must be valid amounts of 0 or more", Step::movies, false},
        {"negative bundle", [](CollectionFormValues& v) { v.bundlePrice = -0.5; },
         "The bundle price must be a valid amount of 0 or more", Step::pricing, false},
        {"not-a-number bundle", [](CollectionFormValues& v) { v.bundlePrice = std::nan(""); },
         "The bundle price must be a valid amount of 0 or more", Step::pricing, false},
        {"bundle beyond a 64-bit count", [](CollectionFormValues& v) { v.bundlePrice = 1e19; },
         "The bundle price must be a valid amount of 0 or more", Step::pricing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so no change carries over into the next case.
        CollectionFormValues v = complete();
        c.change(v);
        const std::optional<FailedCheck> failed = validateForm(v);
        ASSERT_EQ(failed.has_value(), c.message.has_value());
        // The silent check is the looser of the two: it also accepts an entry title made of
        // spaces, which validateForm refuses. The other refused rows fail both.
        EXPECT_EQ(validateFormSilent(v), !c.message.has_value() || c.ticked);
        // Past this line both the failure and the expected message exist, as the ASSERT has
        // matched them, so both can be dereferenced.
        if (!failed) continue;
        EXPECT_EQ(failed->message, *c.message);
        EXPECT_EQ(failed->step, c.step);
    }
}

TEST(CollectionUploadRules, StepTicks) {
    CollectionFormValues v;
    // The Pricing step is ticked from the start: a bundle of 0 is a price.
    EXPECT_EQ(ticks(v), (QList<bool>{false, false, false, true, false}));
    // The steps run from 0 to 4. A number on either side is answered with false, even for a
    // complete form.
    EXPECT_FALSE(isStepComplete(-1, complete()));
    EXPECT_FALSE(isStepComplete(5, complete()));
    EXPECT_EQ(ticks(complete()), (QList<bool>{true, true, true, true, true}));

    // An entry titled with spaces ticks the Movies and Publish steps, yet the publish refuses it.
    v = complete();
    v.entries[0].title = QStringLiteral("   ");
    EXPECT_TRUE(isStepComplete(int(Step::movies), v));
    EXPECT_TRUE(isStepComplete(int(Step::publish), v));
    ASSERT_TRUE(validateForm(v));
    EXPECT_EQ(validateForm(v)->message, "All movies must have titles");

    // From here each check starts again from a complete form, so the tick that goes out can be put
    // down to the one field changed.
    v = complete();
    v.genres.clear();
    EXPECT_FALSE(isStepComplete(int(Step::djAndGenre), v));
    v = complete();
    v.entries[1].posterPath.clear();
    EXPECT_FALSE(isStepComplete(int(Step::movies), v));
    v = complete();
    v.bundlePrice = -1;
    EXPECT_FALSE(isStepComplete(int(Step::pricing), v));
}

// A price passes two stages: the text becomes a double, with 0 for what cannot be read, and the
// double becomes a whole amount or is refused.
TEST(CollectionUploadRules, PriceReadingAndWholeShillings) {
    struct Case {
        const char* text;
        double value;
        // No value means that the amount is refused, which differs from a whole amount of 0.
        std::optional<qint64> whole;
    };
    // The text has to be a number as a whole: "12abc" gives 0 and not 12, and the comma in "1,000"
    // makes it unreadable as well. Spaces around it and an exponent are accepted. "-0.4" is
    // refused although cutting it would leave 0, so the sign is judged before the fraction goes.
    const Case cases[] = {
        {"", 0, 0},
        {"12abc", 0, 0},
        {"abc", 0, 0},
        {"1e3", 1000, 1000},
        {" 5 ", 5, 5},
        {"801.6", 801.6, 801},
        {"0.99", 0.99, 0},
        {"1,000", 0, 0},
        {"-5", -5, std::nullopt},
        {"-0.4", -0.4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(parsePrice(QString::fromUtf8(c.text)), c.value);
        EXPECT_EQ(wholeShillings(parsePrice(QString::fromUtf8(c.text))), c.whole);
    }
    EXPECT_TRUE(std::isinf(parsePrice("1e400")));
    EXPECT_EQ(wholeShillings(parsePrice("1e400")), std::nullopt);
    EXPECT_EQ(wholeShillings(std::nan("")), std::nullopt);
    // This is 2 to the power 63, one more than a qint64 can hold. The value on the next line is
    // the closest double below it, 1024 less, and has to come through exactly. Together they pin
    // the limit to the last possible step.
    EXPECT_EQ(wholeShillings(9'223'372'036'854'775'808.0), std::nullopt);
    EXPECT_EQ(wholeShillings(9'223'372'036'854'774'784.0), 9'223'372'036'854'774'784LL);
}

TEST(CollectionUploadRules, BundleFiguresAndTheirTexts) {
    // The first three texts and the percentage are rounded to whole numbers, while the review text
    // keeps the fraction and has at least one decimal.
    struct Case {
        const char* what;
        QList<double> prices;
        double custom;
        bool automatic;
        QString total, bundle, savings, percentage, review;
    };
    // For 500 and 499 the total is 999 and the bundle 799.2. The saving of 199.8 shows as 200 and
    // is 20 percent of the total. A custom price above the total gives a negative saving: 1000 -
    // 1200 = -200, or -20 percent. With a total of zero or less the percentage is 0, so nothing is
    // divided by it.
    const Case cases[] = {
        {"500 and 499", {500, 499}, 0, true, "999", "799", "200", "20", "799.2"},
        {"a round total", {1000}, 0, true, "1000", "800", "200", "20", "800.0"},
        {"1003 shows its shortest exact form",
         {1000, 3},
         0,
         true,
         "1003",
         "802",
         "201",
         "20",
         "802.4000000000001"},
        {"custom field emptied", {600, 400}, 0, false, "1000", "0", "1000", "100", "0.0"},
        {"custom above the total", {1000}, 1200, false, "1000", "1200", "-200", "-20", "1200.0"},
        {"no entries", {}, 0, true, "0", "0", "0", "0", "0.0"},
        {"a negative total has no percentage",
         {-100},
         50,
         false,
         "-100",
         "50",
         "-150",
         "0",
         "50.0"},
        {"801.6 shows rounded", {}, 801.6, false, "0", "802", "-802", "0", "801.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<MovieUploadData> entries;
        for (double p : c.prices) entries.append(entry("m", p));
        // With the automatic flag set the custom price is left out: the first rows pass 0 and
        // still get the bundle worked out from their entries.
        const PricingFigures f = pricingFigures(entries, c.custom, c.automatic);
        EXPECT_EQ(wholeText(f.total), c.total);
        EXPECT_EQ(wholeText(f.current), c.bundle);
        EXPECT_EQ(wholeText(f.savings), c.savings);
        EXPECT_EQ(wholeText(f.percentage), c.percentage);
        EXPECT_EQ(reviewPriceText(f.current), c.review);
        // The automatic figure is filled in even when a custom price applies, so it is compared in
        // every row.
        EXPECT_DOUBLE_EQ(automaticBundlePrice(entries), f.automatic);
    }
    // 801.6 is stored as 801 (cut toward zero, not rounded).
    CollectionFormValues v = complete();
    // The same amount appears as 802 on the pricing page, where it is rounded for display.
    v.bundlePrice = 801.6;
    EXPECT_EQ(snapshotOf(v).bundlePrice, 801);
    // Zero leaves the field empty, and an empty field reads back as 0, so the two agree.
    EXPECT_EQ(priceFieldText(0), "");
    EXPECT_EQ(priceFieldText(499.5), "500");
}

TEST(CollectionUploadRules, ReviewRowsAndTheReadyLine) {
    CollectionFormValues v;
    QList<ReviewRow> rows = reviewRows(v);
    // Stops the test before a shorter list could be indexed below.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].value, "Missing");
    EXPECT_TRUE(rows[0].missing);
    EXPECT_EQ(rows[1].value, "Missing");
    EXPECT_EQ(rows[2].value, "0 Movies");
    EXPECT_EQ(rows[3].value, "KES 0.0");
    EXPECT_EQ(rows[4].value, "Missing");
    EXPECT_FALSE(looksReadyToPublish(v));

    v.title = QStringLiteral(" ");
    v.entries = {MovieUploadData::create()};
    // Ready as soon as a title and an entry exist, though the publish checks would still fail.
    EXPECT_TRUE(looksReadyToPublish(v));
    // A value here is a failed check, so true means that the publish would be refused.
    EXPECT_TRUE(validateForm(v));

    v = complete();
    rows = reviewRows(v);
    // The review shows the title as typed, spaces included. Trimming comes with the snapshot, as
    // the test of the records shows.
    EXPECT_EQ(rows[0].value, "  Night Runs ");
    EXPECT_EQ(rows[2].value, "2 Movies");
    EXPECT_EQ(rows[4].value, "Drama, Action");
    EXPECT_FALSE(rows[4].missing);
}

TEST(CollectionUploadRules, EntriesTitlesAndRemoval) {
    // The substitute stands in for an empty title alone; a title of one space is shown as it is.
    EXPECT_EQ(displayTitle(MovieUploadData::create()), "Untitled Movie");
    EXPECT_EQ(displayTitle(entry(" ")), " ");
    const MovieUploadData fresh = MovieUploadData::create();
    // Text that is not a well-formed id would parse to a null QUuid.
    EXPECT_FALSE(QUuid::fromString(fresh.id).isNull());
    EXPECT_NE(fresh.id, MovieUploadData::create().id);
    EXPECT_EQ(fresh.duration, "00:00");
    EXPECT_EQ(fresh.price, 0);

    // Removing the middle of three keeps the first, moves the third up, and the bundle follows.
    QList<MovieUploadData> entries{entry("A", 100), entry("B", 200), entry("C", 300)};
    // Copied before the removal, because the third entry moves to index 1 and could not be
    // recognised by its place.
    const QString firstId = entries[0].id, thirdId = entries[2].id;
    entries.removeAt(1);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id, firstId);
    EXPECT_EQ(entries[1].id, thirdId);
    // 100 + 300 = 400, less a fifth is 320.
    EXPECT_DOUBLE_EQ(automaticBundlePrice(entries), 320);
}

TEST(CollectionUploadRules, TextsKeysAndRecords) {
    EXPECT_EQ(stepTitles(), (QStringList{"Details", "DJ & Genre", "Movies", "Pricing", "Publish"}));
    // The title goes in untrimmed, hence the double spaces around it.
    EXPECT_EQ(uploadingStatus(" Brazen Tide ", 1, 2), "Uploading  Brazen Tide  (1/2)");
    EXPECT_EQ(probingStatus("Brazen Tide"), "Probing metadata for \"Brazen Tide\"...");
    // Built from the two ids and not from titles, so renaming a movie does not change its key.
    EXPECT_EQ(posterObjectKey("c-1", "e-2"), "posters/collections/c-1/movie_e-2.jpg");
    // The video is stored as ".mp4" whatever the picked file's type.
    EXPECT_EQ(videoObjectKey("c-1", "e-2"), "videos/collections/c-1/movie_e-2.mp4");
    // 1,572,864 bytes divided by 1,048,576 is 1.5, written with two decimals. An unknown size gets
    // a fixed text instead.
    EXPECT_EQ(fileSizeText(1'572'864), "1.50 MB");
    EXPECT_EQ(fileSizeText(std::nullopt), "0 MB");
    // Both kinds of separator are understood, whichever system the test runs on.
    EXPECT_EQ(fileNameOf(R"(C:\films\night.mov)"), "night.mov");
    EXPECT_EQ(fileNameOf("/films/night.mov"), "night.mov");

    CollectionFormValues v = complete();
    v.status = PosterStatus::premium;
    v.isTrending = true;
    // Given a fraction to show the cut in the record: 250.9 is stored as 250.
    v.entries[0].price = 250.9;
    const PublishSnapshot snap = snapshotOf(v);
    EntryFiles files;
    files.posterUrl = "posters/collections/c/movie_1.jpg";
    files.videoPath = "videos/collections/c/movie_1.mp4";
    files.fileId = "f-1";
    files.fileSize = "1.50 MB";
    files.duration = "00:05";
    // The status comes from the collection's snapshot, so the movie takes over the premium set on
    // the form.
    const CollectionMovie movie = buildCollectionMovie(snap.entries[0], files, snap.status);
    EXPECT_EQ(movie.movieId, v.entries[0].id);
    EXPECT_EQ(movie.movieName, "First");
    EXPECT_EQ(movie.price, 250);
    EXPECT_EQ(movie.status, PosterStatus::premium);
    EXPECT_EQ(movie.b2FileId, "f-1");
    EXPECT_EQ(movie.fileSize, "1.50 MB");

    const QDateTime now = QDateTime::currentDateTime();
    // The form has two entries but one movie is passed in, so the count of 1 below comes from the
    // movies given. The price of 799 is the bundle's 799.2 cut to a whole amount, not a sum of
    // movie prices. The time is passed in as well, which lets the test compare it exactly.
    const Collection c = buildCollection(snap, "c", "uid-1", {movie}, {files.posterUrl}, now);
    EXPECT_EQ(c.id, "c");
    EXPECT_EQ(c.category, PosterCategory::collections);
    EXPECT_EQ(c.title, "Night Runs");
    EXPECT_EQ(c.djNames, QStringList{"Dj Vornik"});
    EXPECT_EQ(c.price, 799);
    EXPECT_EQ(c.collectionCount, 1);
    EXPECT_EQ(c.posterUrls, QStringList{files.posterUrl});
    EXPECT_TRUE(c.isTrending);
    EXPECT_FALSE(c.isPopular);
    EXPECT_EQ(c.uploaderId, "uid-1");
    EXPECT_EQ(c.createdAt, now);
}
