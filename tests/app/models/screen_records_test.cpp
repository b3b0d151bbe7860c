/*
 * Builds small value records by hand and compares what their copying, parsing and label methods
 * give back. The settings and player records are copied with a few fields replaced, and the copies
 * are checked for what carried over and what fell back. The upload and payment records compute a
 * text or a sum from their fields, and a list row is assembled from a collection plus separate
 * metadata. Nothing is stored or awaited, so the tests share no state.
 */
#include <gtest/gtest.h>

#include "app/models/context/load_context.h"
#include "app/models/ui/app_settings.h"
#include "app/models/ui/media_view_model.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/upload_progress.h"
#include "app/models/ui/video_player_args.h"

namespace {

// Names match with their case: "UltraHd" is not "ultraHd", so it falls back to high just as an
// empty or absent name does.
TEST(AppSettingsRecord, QualityNames) {
    EXPECT_EQ(qualitySettingFromString(QString("ultraHd")), QualitySetting::ultraHd);
    EXPECT_EQ(qualitySettingFromString(QString("auto")), QualitySetting::Auto);
    for (const std::optional<QString>& other :
         {std::optional<QString>("UltraHd"), std::optional<QString>(""),
          std::optional<QString>()}) {
        EXPECT_EQ(qualitySettingFromString(other), QualitySetting::high);
    }
}

TEST(AppSettingsRecord, CopyWithKeepsWhatIsNotGiven) {
    const AppSettings defaults;
    const AppSettings saving = defaults.copyWith({.isDataSavingMode = true});
    EXPECT_TRUE(saving.isDataSavingMode);
    EXPECT_TRUE(saving.isAutoPlayNextEpisode);
    EXPECT_TRUE(saving.isNotificationsEnabled);
    EXPECT_FALSE(saving.isParentalControlEnabled);
    EXPECT_EQ(saving.downloadQuality, QualitySetting::high);
    EXPECT_EQ(saving.streamingQuality, QualitySetting::high);
    // The second copy starts from saving, not from the defaults, so the data saving flag set one
    // step earlier must survive a change to another field.
    const AppSettings streaming = saving.copyWith({.streamingQuality = QualitySetting::low});
    EXPECT_EQ(streaming.streamingQuality, QualitySetting::low);
    EXPECT_TRUE(streaming.isDataSavingMode);
}

TEST(RouteArguments, PlayerAndPayment) {
    const VideoPlayerArgs args{.mediaId = "s1:sea1:e1",
                               .title = "Pilot",
                               .subtitle = "Season 1 Episode 1",
                               .startPositionMs = 90000,
                               .itemType = MediaItemType::episode};
    // With only an id given, the texts and type carry over but the position does not: 90000
    // becomes 0, so the next episode starts from its beginning.
    const VideoPlayerArgs next = args.copyWith("s1:sea1:e2");
    EXPECT_EQ(next.mediaId, "s1:sea1:e2");
    EXPECT_EQ(next.startPositionMs, 0);
    EXPECT_EQ(next.title, "Pilot");
    EXPECT_EQ(next.subtitle, "Season 1 Episode 1");
    EXPECT_EQ(next.itemType, MediaItemType::episode);
    // Route arguments travel as QVariants: the player takes its own kind back whole, and
    // an argument of another kind is not mistaken for it.
    const QVariant argument = QVariant::fromValue(next);
    ASSERT_TRUE(argument.canConvert<VideoPlayerArgs>());
    const VideoPlayerArgs received = argument.value<VideoPlayerArgs>();
    EXPECT_EQ(received.mediaId, "s1:sea1:e2");
    EXPECT_EQ(received.subtitle, "Season 1 Episode 1");
    EXPECT_EQ(received.itemType, MediaItemType::episode);
    EXPECT_FALSE(QVariant::fromValue(PurchaseItemSummary{}).canConvert<VideoPlayerArgs>());

    const PurchaseItemSummary movie{.itemId = "m1", .itemType = MediaItemType::movie, .price = 150};
    EXPECT_EQ(movie.amount(), 150);
    // The discount lowers what is paid, here from 100 to 75; the movie above gives none and costs
    // its full 150.
    const PurchaseItemSummary flashSale{
        .itemId = "premium_flash_sale", .price = 100, .discount = 25, .isSubscription = true};
    EXPECT_EQ(flashSale.amount(), 75);
}

TEST(UploadProgressRecord, Labels) {
    // The unit changes just above 1048576 bytes a second. That exact value is still 1048576 / 1024
    // = 1024.00 KB/s, while one byte more is shown as 1.00 MB/s.
    const std::pair<double, const char*> speeds[] = {
        {0, "0.00 KB/s"},       {2048, "2.00 KB/s"},    {1048576, "1024.00 KB/s"},
        {1572864, "1.50 MB/s"}, {1048577, "1.00 MB/s"},
    };
    for (const auto& [speed, label] : speeds) {
        EXPECT_EQ(UploadProgress{.speed = speed}.speedLabel(), label) << speed;
    }
    // Two units at most are shown, so seconds are dropped once there are hours: 3725 is 1 h 2 min
    // 5 s and reads "1h 2m". A zero smaller unit stays, as in "1m 0s".
    const std::pair<int, const char*> times[] = {
        {0, "0s"},         {59, "59s"},     {60, "1m 0s"},   {200, "3m 20s"},
        {3599, "59m 59s"}, {3600, "1h 0m"}, {3725, "1h 2m"}, {7500, "2h 5m"},
    };
    for (const auto& [seconds, label] : times) {
        EXPECT_EQ(UploadProgress{.timeLeft = std::chrono::seconds(seconds)}.timeLeftLabel(), label)
            << seconds;
    }
}

TEST(MediaViewModelRecord, FromCollection) {
    Collection collection;
    collection.title = "Mix";
    collection.djNames = {"DJ A", "DJ B"};
    MediaMetadata metadata;
    metadata.id = "c1";
    metadata.watchProgress = 0.25;
    metadata.lastPosition = 4000;
    // The id and the watch state come from the metadata, the title and DJ names from the
    // collection. With no posters yet, the image must be an empty text.
    const MediaViewModel row = MediaViewModel::fromCollection(collection, metadata);
    EXPECT_EQ(row.id, "c1");
    EXPECT_EQ(row.itemType, MediaItemType::collection);
    EXPECT_EQ(row.title, "Mix");
    EXPECT_EQ(row.imageUrl, "");
    EXPECT_EQ(row.djNames, collection.djNames);
    EXPECT_EQ(row.watchProgress, 0.25);
    EXPECT_EQ(row.lastPosition, 4000);
    EXPECT_FALSE(row.movie || row.series || row.episode || row.collectionMovie);

    collection.posterUrls = {"posters/first.jpg", "posters/second.jpg"};
    EXPECT_EQ(MediaViewModel::fromCollection(collection, metadata).imageUrl, "posters/first.jpg");

    // The admin marker is told apart from a plain load through the base the loads take.
    const AdminContext admin;
    const LoadContext plain;
    // Both objects are reached through base pointers, so the casts below are decided by the
    // object's real type and not by its declared one.
    const LoadContext* contexts[] = {&admin, &plain};
    EXPECT_NE(dynamic_cast<const AdminContext*>(contexts[0]), nullptr);
    EXPECT_EQ(dynamic_cast<const AdminContext*>(contexts[1]), nullptr);
}

}  // namespace
