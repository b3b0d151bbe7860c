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

TEST_F(UploadDrafts, AValueThatIsNoDraftIsSkipped) {
    store().openBox<QVariant>(UploadDraftProvider::kBoxName).put("movie/x", QVariant(42));
    UploadDraftProvider drafts(store());
    runTask(drafts.saveDraft("movie", "y", {{"title", "kept"}}));
    const QList<UploadDraft> kept = drafts.drafts("movie");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].values.value("title"), "kept");
}

}  // namespace
