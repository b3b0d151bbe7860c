// What the movie upload form shows of a running upload: the block under a picker only while
// the file is moving, the screen's card keeping a finished file's row, and whole percents.

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/screens/admin/movie_upload/media_upload_form.h"
#include "app/screens/admin/movie_upload/upload_progress_block.h"
#include "app/screens/admin/movie_upload/upload_progress_card.h"
#include "app/widgets/uploads/media_picker.h"

namespace {

UploadProgress at(double fraction, double speed = 2.5 * 1024 * 1024, qint64 left = 125) {
    return UploadProgress{fraction, speed, std::chrono::seconds(left)};
}

TEST(UploadProgressViews, PickerBlocksShowOnlyWhileMovingAndTheCardKeepsFinishedRows) {
    EXPECT_EQ(wholePercent(0.999), 99);
    EXPECT_EQ(wholePercent(0.5), 50);
    EXPECT_EQ(wholePercent(1.0), 100);

    MediaUploadForm form(nullptr, {}, {});
    form.resize(800, 600);
    form.show();
    struct Case {
        std::optional<UploadProgress> poster, video;
        bool posterShown, videoShown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false}, {at(0.0), std::nullopt, false, false},
        {at(0.4), std::nullopt, true, false},       {at(1.0), at(0.25), false, true},
        {at(1.0), at(1.0), false, false},
    };
    for (const Case& c : cases) {
        form.setState("/p.jpg", "/v.mp4", c.poster, c.video, true);
        EXPECT_EQ(form.posterProgressBlock()->isVisible(), c.posterShown);
        EXPECT_EQ(form.videoProgressBlock()->isVisible(), c.videoShown);
    }
    form.setState("/p.jpg", "/v.mp4", std::nullopt, at(0.256), true);
    EXPECT_EQ(form.videoProgressBlock()->percentText(), "25%");
    EXPECT_EQ(form.videoProgressBlock()->etaText(), "ETA: 2m 5s");
    form.setState("/p.jpg", "/v.mp4", std::nullopt, at(0.3, 0, 0), true);
    EXPECT_EQ(form.videoProgressBlock()->etaText(), "");  // no time left yet: no ETA
    // While uploading, the pickers and Remove buttons are off.
    EXPECT_FALSE(form.posterBox()->isEnabled());
    EXPECT_FALSE(form.removeVideoButton()->isEnabled());

    UploadProgressCard card;
    card.setState("Uploading video to B2...", at(1.0), at(0.5));
    EXPECT_EQ(card.statusText(), "Uploading video to B2...");
    EXPECT_EQ(card.posterText(), "Poster: 100%");
    EXPECT_EQ(card.videoText(), "Video: 50%");
    EXPECT_EQ(card.videoDetailText(), "Left: 2m 5s (2.50 MB/s)");
    card.setState("Compressing poster...", at(0.0), std::nullopt);
    EXPECT_EQ(card.posterText(), "");
    EXPECT_EQ(card.videoText(), "");
}

}  // namespace
