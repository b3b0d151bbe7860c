// The series form's rules: the validators, the completion figure over the whole form,
// the Publish tab's preview and checklist, the publish checks in their order, the object
// keys and size texts, the records (with the form's ids and their own counts) and the draft.

#include "app/screens/admin/series_upload/series_upload_rules.h"

#include <gtest/gtest.h>

using namespace series_upload;

namespace {

// A form that passes the publish checks, with one season of one episode; the cases below spoil a
// part of it. The spaces around title and DJ name matter: buildSeries trims them, while the draft
// has to give them back as typed.
SeriesFormValues complete() {
    SeriesFormValues v;
    v.title = " Harbour Nights ";
    v.djName = " Dj Qeltra ";
    v.priceText = "500";
    v.posterPath = "/tmp/poster.png";
    v.seasons.append(makeSeason({}));
    // makeEpisode reads the season it is for, so the season has to be in the list first.
    v.seasons[0].episodes.append(makeEpisode(v.seasons[0]));
    return v;
}

}  // namespace

// Runs the four field validators over one table. The title is judged without its outer spaces: "
// ab " is four characters long but counts as two and is refused, while "abc" passes.
TEST(SeriesUploadRules, Validators) {
    struct Case {
        std::optional<QString> (*validate)(const QString&);
        QString text;
        std::optional<QString> message;
    };
    // An empty optional means the text was accepted; it is not the same as an empty message.
    const std::optional<QString> valid;
    // 9223372036854775807 is the largest signed 64-bit number, so it and the number after it stand
    // on the two sides of the price limit.
    const Case cases[] = {
        {validateSeriesTitle, "", "Series title is required"},
        {validateSeriesTitle, "   ", "Series title is required"},
        {validateSeriesTitle, " ab ", "Title must be at least 3 characters"},
        {validateSeriesTitle, "abc", valid},
        {validateDjName, "  ", "DJ name is required"},
        {validateDjName, "x", valid},
        {validateSeriesPrice, "", "Price is required"},
        {validateSeriesPrice, "0", valid},
        {validateSeriesPrice, "500", valid},
        {validateSeriesPrice, "9223372036854775807", valid},
        {validateSeriesPrice, "9223372036854775808", "Enter a valid price"},  // overflows
        {validateSeriesPrice, "99999999999999999999999", "Enter a valid price"},
        {validateSeriesPrice, "-1", "Enter a valid price"},
        {validateSeriesPrice, "12.5", "Enter a valid price"},
        {validateSeriesPrice, "12a", "Enter a valid price"},
        // A season may be left empty (free), but not overflow into free.
        {validateSeasonPrice, "", valid},
        {validateSeasonPrice, "120", valid},
        {validateSeasonPrice, "9223372036854775807", valid},
        {validateSeasonPrice, "9223372036854775808", "Enter a valid price"},
        {validateSeasonPrice, "99999999999999999999999", "Enter a valid price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.validate(c.text), c.message);
    }
}

// wholePrice has no way to report an error: an empty text and one too long for 64 bits both read
// as 0. The validators therefore have to refuse an overflowing price before it is read, or it
// would be stored as 0.
TEST(SeriesUploadRules, PriceFieldsTakeDigitsAndReadWholeShillings) {
    EXPECT_EQ(digitsOnly("1a2.3-4 "), "1234");
    EXPECT_EQ(digitsOnly("٣"), "");  // only the digits 0 to 9
    EXPECT_EQ(wholePrice("250"), 250);
    EXPECT_EQ(wholePrice(""), 0);
    EXPECT_EQ(wholePrice("99999999999999999999999"), 0);
}

// Details, seasons and pricing give 25 each, and the last 25 comes when those three are done. Two
// parts make 50, and the third brings its own 25 and the last one together, so the figure goes
// from 50 straight to 100.
TEST(SeriesUploadRules, CompletionIsNeverSeventyFive) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table capture nothing and can change
        // just the form they are given.
        void (*change)(SeriesFormValues&);
        double percentage;
    };
    const Case cases[] = {
        {"new screen: only the price", [](SeriesFormValues& v) { v = SeriesFormValues(); }, 25},
        {"price emptied on a new screen",
         [](SeriesFormValues& v) {
             v = SeriesFormValues();
             // A new form starts with a price, which is the 25 of the case above; clearing it
             // leaves 0.
             v.priceText.clear();
         },
         0},
        {"complete", [](SeriesFormValues&) {}, 100},
        {"no poster", [](SeriesFormValues& v) { v.posterPath.clear(); }, 50},
        {"spaces count as typed", [](SeriesFormValues& v) { v.djName = " "; }, 100},
        {"season without episodes", [](SeriesFormValues& v) { v.seasons[0].episodes.clear(); }, 50},
        {"no price", [](SeriesFormValues& v) { v.priceText.clear(); }, 50},
        {"only details",
         [](SeriesFormValues& v) {
             v.seasons.clear();
             v.priceText.clear();
         },
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeriesFormValues v = complete();
        c.change(v);
        const Completion completion = completionOf(v);
        EXPECT_EQ(completion.percentage, c.percentage);
        EXPECT_EQ(completion.ready, c.percentage == 100);
    }
}

TEST(SeriesUploadRules, PreviewAndChecklistOfANewScreen) {
    const QVariantMap preview = previewOf(SeriesFormValues());
    EXPECT_EQ(preview.value("price").toDouble(), 0);
    EXPECT_EQ(previewPriceText(500), "KES 500.0");
    EXPECT_EQ(previewPriceText(previewOf(complete()).value("price").toDouble()), "KES 500.0");
    QStringList ticked;
    for (const ChecklistItem& item : checklistOf(preview)) {
        // Collecting the ticked texts and comparing the whole list also catches a line that is
        // ticked but not expected.
        if (item.ticked) ticked << item.text;
    }
    EXPECT_EQ(ticked, (QStringList{"Poster image uploaded", "Pricing configured"}));

    SeriesFormValues full = complete();
    full.genres = {"War"};
    full.seasons.append(makeSeason(full.seasons));
    full.seasons[1].episodes.append(makeEpisode(full.seasons[1]));
    const QVariantMap filled = previewOf(full);
    EXPECT_EQ(filled.value("seasonsCount").toInt(), 2);
    EXPECT_EQ(filled.value("totalEpisodes").toInt(), 2);
    for (const ChecklistItem& item : checklistOf(filled))
        EXPECT_TRUE(item.ticked) << item.text.toStdString();
}

// A DJ chip is selected when the typed name equals its own apart from case and outer spaces; a
// longer name that starts the same does not select it. Genres are kept in a list, and unpicking
// one takes out just that one.
TEST(SeriesUploadRules, ChipsFollowTheTexts) {
    EXPECT_TRUE(djChipSelected("  dj VORNIK ", "Dj Vornik"));
    EXPECT_FALSE(djChipSelected("Dj Vornik2", "Dj Vornik"));
    QStringList genres;
    genres = toggledGenres(genres, "War", true);
    genres = toggledGenres(genres, "Action", true);
    EXPECT_EQ(genres, (QStringList{"War", "Action"}));  // picked order, not the chips' order
    EXPECT_EQ(toggledGenres(genres, "War", false), QStringList{"Action"});
}

// publishBlocker gives a single message, that of the first check that fails. The case "fields
// before poster" is a new form with nobody signed in, so several checks would fail at once and the
// message about the fields has to win.
TEST(SeriesUploadRules, PublishChecksInOrder) {
    struct Case {
        const char* what;
        void (*change)(SeriesFormValues&);
        bool signedIn;
        std::optional<QString> message;
    };
    const QString fill = "Please fill in all required fields";
    const Case cases[] = {
        {"complete", [](SeriesFormValues&) {}, true, std::nullopt},
        {"short title", [](SeriesFormValues& v) { v.title = "ab"; }, true, fill},
        {"no DJ", [](SeriesFormValues& v) { v.djName.clear(); }, true, fill},
        {"price emptied", [](SeriesFormValues& v) { v.priceText.clear(); }, true, fill},
        {"season price overflows",
         [](SeriesFormValues& v) {
             // Season prices are looked up by the id of a season in the form, so this one is read,
             // while the same text under "gone" further down is passed over.
             v.seasonPrices.insert(v.seasons[0].id, "99999999999999999999999");
         },
         true, fill},
        {"season price emptied passes",
         [](SeriesFormValues& v) { v.seasonPrices.insert(v.seasons[0].id, ""); }, true,
         std::nullopt},
        {"a deleted season's price is not read",
         [](SeriesFormValues& v) { v.seasonPrices.insert("gone", "99999999999999999999999"); },
         true, std::nullopt},
        {"fields before poster", [](SeriesFormValues& v) { v = SeriesFormValues(); }, false, fill},
        {"no poster", [](SeriesFormValues& v) { v.posterPath.clear(); }, true,
         "Please select a poster image"},
        {"no season", [](SeriesFormValues& v) { v.seasons.clear(); }, true,
         "Please add at least one season"},
        {"seasons without episodes pass",
         [](SeriesFormValues& v) { v.seasons[0].episodes.clear(); }, true, std::nullopt},
        {"signed out", [](SeriesFormValues&) {}, false, "User not logged in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeriesFormValues v = complete();
        c.change(v);
        EXPECT_EQ(publishBlocker(v, c.signedIn), c.message);
    }
}

// The keys are built from the series id and, for an episode, its season and episode numbers, which
// are not padded: 2 and 10 give s2/e10. A size that is not known reads "0 MB", while a known size
// of zero bytes reads "0.00 MB".
TEST(SeriesUploadRules, ObjectKeysAndSizes) {
    EXPECT_EQ(posterObjectKey("u1"), "posters/series/u1.jpg");
    EXPECT_EQ(clipObjectKey("u1"), "clips/series/u1.mp4");
    EXPECT_EQ(episodeObjectKey("u1", 2, 10), "videos/series/u1/s2/e10.mp4");
    EXPECT_EQ(fileSizeText(std::nullopt), "0 MB");
    EXPECT_EQ(fileSizeText(0), "0.00 MB");
    EXPECT_EQ(fileSizeText(629145600), "600.00 MB");
    // 0.005 MB is 5242.88 bytes, so 5243 more than 1.5 MB puts the size just past 1.505 MB.
    EXPECT_EQ(fileSizeText(1572864 + 5243), "1.51 MB");  // 1.505 MB rounds up
    EXPECT_EQ(fileNameOf("C:\\media\\clip.mov"), "clip.mov");
    EXPECT_EQ(fileNameOf("/a/b/c.mp4"), "c.mp4");
}

// Builds the three kinds of record without storing them. The season's and the episode's own ids
// come from the form, the ids of their parents are handed in, and the counts are the lengths of
// the form's lists.
TEST(SeriesUploadRules, RecordsCarryTheFormsIdsAndTheirCounts) {
    SeriesFormValues v = complete();
    v.genres = {"Drama"};
    v.status = PosterStatus::premium;
    v.seasons.append(makeSeason(v.seasons));
    // The first season now holds two episodes, the one from complete() and this one; the second
    // season holds none.
    v.seasons[0].episodes.append(makeEpisode(v.seasons[0]));
    v.seasonPrices.insert(v.seasons[0].id, "");  // emptied: 0
    v.seasonPrices.insert(v.seasons[1].id, "120");
    const QDateTime now = QDateTime::currentDateTime();

    const Series series = buildSeries(v, "uuid", "uid", "posters/series/uuid.jpg", "", now);
    EXPECT_EQ(series.title, "Harbour Nights");
    EXPECT_EQ(series.djName, "Dj Qeltra");
    EXPECT_EQ(series.price, 500);
    EXPECT_EQ(series.category, PosterCategory::series);
    EXPECT_EQ(series.id, "uuid");
    EXPECT_EQ(series.seasonsCount, 2);

    const Season first = buildSeason(v, v.seasons[0], "uuid", now);
    EXPECT_EQ(first.id, v.seasons[0].id);
    EXPECT_EQ(first.price, 0);
    EXPECT_EQ(first.episodesCount, 2);
    EXPECT_EQ(buildSeason(v, v.seasons[1], "uuid", now).episodesCount, 0);
    EXPECT_EQ(first.seriesId, "uuid");
    EXPECT_EQ(first.seriesTitle, "Harbour Nights");
    EXPECT_EQ(first.status, PosterStatus::premium);
    EXPECT_EQ(buildSeason(v, v.seasons[1], "seriesDoc", now).price, 120);
    SeriesFormValues noPrices = v;
    // A season without an entry in seasonPrices has the price 0, the same as one whose text was
    // emptied.
    noPrices.seasonPrices.clear();
    EXPECT_EQ(buildSeason(noPrices, v.seasons[1], "seriesDoc", now).price, 0);

    EpisodeFiles none;
    // The duration reaches buildEpisode together with the files, so for an episode without a video
    // the one it already has is handed over.
    none.duration = v.seasons[0].episodes[0].duration;
    const Episode episode =
        buildEpisode(v, v.seasons[0].episodes[0], "seasonDoc", "seriesDoc", none, now);
    EXPECT_EQ(episode.id, v.seasons[0].episodes[0].id);
    EXPECT_EQ(episode.videoPath, "");
    EXPECT_EQ(episode.b2FileId, QString());
    EXPECT_EQ(episode.fileSize, "0 MB");
    EXPECT_EQ(episode.duration, "00:00");
    EXPECT_EQ(episode.seasonId, "seasonDoc");
}

// Turns a form into a draft record and reads it back. The season ids have to survive the trip,
// since seasonPrices is keyed by them: with new ids the "80" would no longer belong to a season.
TEST(SeriesUploadRules, DraftRoundTrip) {
    SeriesFormValues v = complete();
    v.clipPath = "/tmp/clip.mov";
    v.genres = {"War", "Action"};
    v.contentRating = ContentRating::r16;
    v.quality = VideoQuality::fullHd_1080p;
    v.status = PosterStatus::Public;
    v.isTrending = true;
    v.seasons[0].episodes[0].videoPath = "/tmp/e1.mp4";
    v.seasons[0].episodes[0].title = "Pilot";
    v.seasonPrices.insert(v.seasons[0].id, "80");

    const SeriesFormValues back = valuesFromDraft(draftRecord(v));
    EXPECT_EQ(back.title, v.title);
    EXPECT_EQ(back.djName, v.djName);
    EXPECT_EQ(back.priceText, v.priceText);
    EXPECT_EQ(back.posterPath, v.posterPath);
    EXPECT_EQ(back.clipPath, v.clipPath);
    EXPECT_EQ(back.genres, v.genres);
    EXPECT_EQ(back.contentRating, v.contentRating);
    EXPECT_EQ(back.quality, v.quality);
    EXPECT_EQ(back.status, v.status);
    EXPECT_TRUE(back.isTrending);
    ASSERT_EQ(back.seasons.size(), 1);
    EXPECT_EQ(back.seasons[0].id, v.seasons[0].id);
    EXPECT_EQ(back.seasons[0].title, "Season 1");
    ASSERT_EQ(back.seasons[0].episodes.size(), 1);
    EXPECT_EQ(back.seasons[0].episodes[0].title, "Pilot");
    EXPECT_EQ(back.seasons[0].episodes[0].videoPath, "/tmp/e1.mp4");
    EXPECT_EQ(back.seasonPrices.value(v.seasons[0].id), "80");

    QVariantMap odd = draftRecord(v);
    // A status name the reader does not know falls back to draft rather than to a published state.
    odd.insert("status", "unknown");
    EXPECT_EQ(valuesFromDraft(odd).status, PosterStatus::draft);
}
