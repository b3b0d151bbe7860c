// The upload forms' drafts over a box store in a temporary folder: kept across a restart,
// one per kind and key, newest first, removed on request, foreign values skipped.

#include "app/providers/uploads/upload_draft_provider.h"

#include <QSignalSpy>
#include <QThread>

#include "tests/app/support/box_fixture.h"
#include "tests/support/run_task.h"

using kv::test::runTask;

namespace {

class UploadDrafts : public kv::test::BoxFixture {};

TEST_F(UploadDrafts, SurviveARestartPerKindAndKeyNewestFirst) {
    const QVariantMap first{
        {"title", " Night Run"}, {"genres", QStringList{"Drama", "Action"}}, {"price", "150.50"}};
    {
        UploadDraftProvider drafts(store());
        QSignalSpy changed(&drafts, &UploadDraftProvider::changed);
        runTask(drafts.saveDraft("movie", "a", {{"title", "old"}}));
        runTask(drafts.saveDraft("movie", "a", first));  // replaces the earlier one
        QThread::msleep(5);                              // a later stamp
        runTask(drafts.saveDraft("movie", "b", {{"title", "second"}}));
        runTask(drafts.saveDraft("series", "a", {{"title", "a series"}}));
        EXPECT_EQ(changed.count(), 4);
    }
    reopen();  // as a restart would

    UploadDraftProvider drafts(store());
    const QList<UploadDraft> movies = drafts.drafts("movie");
    ASSERT_EQ(movies.size(), 2);
    EXPECT_EQ(movies[0].key, "b");
    EXPECT_EQ(movies[1].key, "a");
    EXPECT_EQ(movies[1].kind, "movie");
    EXPECT_EQ(movies[1].values.value("title"), " Night Run");
    EXPECT_EQ(movies[1].values.value("genres").toStringList(), QStringList({"Drama", "Action"}));
    EXPECT_EQ(movies[1].values.value("price"), "150.50");
    EXPECT_TRUE(movies[1].savedAt.isValid());
    EXPECT_LE(movies[1].savedAt, movies[0].savedAt);
    EXPECT_EQ(drafts.latestDraft("movie")->key, "b");
    EXPECT_EQ(drafts.drafts("series").size(), 1);
    EXPECT_FALSE(drafts.latestDraft("collection"));

    QSignalSpy changed(&drafts, &UploadDraftProvider::changed);
    runTask(drafts.removeDraft("movie", "b"));
    runTask(drafts.removeDraft("movie", "never-kept"));  // no failure, no notice
    EXPECT_EQ(changed.count(), 1);
    reopen();
    UploadDraftProvider again(store());
    ASSERT_EQ(again.drafts("movie").size(), 1);
    EXPECT_EQ(again.latestDraft("movie")->key, "a");
    EXPECT_EQ(again.drafts("series").size(), 1);
}

// A series form keeps its seasons as a list of maps, each with its episodes: they come
// back as plain maps at every depth, right after the save and after a restart.
TEST_F(UploadDrafts, NestedMapsComeBackAsPlainMaps) {
    const QVariantMap episode{{"title", "Pilot"}, {"number", 1}};
    const QVariantMap season{{"number", 1}, {"episodes", QVariantList{episode}}};
    const QVariantMap form{{"title", "Show"}, {"seasons", QVariantList{season}}};
    const auto check = [](const UploadDraftProvider& drafts) {
        const std::optional<UploadDraft> draft = drafts.latestDraft("series");
        ASSERT_TRUE(draft.has_value());
        const QVariantList seasons = draft->values.value("seasons").toList();
        ASSERT_EQ(seasons.size(), 1);
        ASSERT_EQ(seasons[0].metaType(), QMetaType::fromType<QVariantMap>());
        const QVariantList episodes = seasons[0].toMap().value("episodes").toList();
        ASSERT_EQ(episodes.size(), 1);
        ASSERT_EQ(episodes[0].metaType(), QMetaType::fromType<QVariantMap>());
        EXPECT_EQ(episodes[0].toMap().value("title"), "Pilot");
        EXPECT_EQ(episodes[0].toMap().value("number").toInt(), 1);
    };
    {
        UploadDraftProvider drafts(store());
        runTask(drafts.saveDraft("series", "s", form));
        check(drafts);
    }
    reopen();
    check(UploadDraftProvider(store()));
}

TEST_F(UploadDrafts, AValueThatIsNoDraftIsSkipped) {
    store().openBox<QVariant>(UploadDraftProvider::kBoxName).put("movie/x", QVariant(42));
    UploadDraftProvider drafts(store());
    runTask(drafts.saveDraft("movie", "y", {{"title", "kept"}}));
    const QList<UploadDraft> kept = drafts.drafts("movie");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].values.value("title"), "kept");
}

}  // namespace
