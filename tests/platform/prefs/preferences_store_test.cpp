/*
 * Checks the store against a real JSON file in a temporary directory. One PreferencesStore writes,
 * and a second one opened on the same path reads back, so the checks cover what reached the disk
 * and not just memory. Other tests plant raw content first and construct the store afterwards.
 * Setters are coroutine tasks: runTask drives each to its end and rethrows its exception, which
 * lets EXPECT_THROW see a failed write.
 */
#include "platform/prefs/preferences_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::PreferencesStore;
using kv::PreferencesTypeError;
using kv::test::runTask;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's directory.
class PrefsFile : public ::testing::Test {
protected:
    // The prefs folder does not exist at first; the round-trip test relies on the store to create
    // it.
    QString path() const { return dir.filePath(QStringLiteral("prefs/preferences.json")); }
    // Replaces the whole file. The QFile destructor flushes and closes it on return, so a store
    // constructed next reads the full content.
    void writeRaw(const QByteArray& content) {
        QDir().mkpath(dir.filePath(QStringLiteral("prefs")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir;
};

TEST_F(PrefsFile, EveryTypeRoundTripsThroughTheFile) {
    {
        PreferencesStore store(path());
        // A missing key gives an empty optional, while a value of the wrong type throws.
        EXPECT_FALSE(store.getBool(QStringLiteral("hasSeenOnboarding")).has_value());
        runTask(store.setBool(QStringLiteral("hasSeenOnboarding"), true));
        runTask(store.setString(QStringLiteral("saved_email"), QStringLiteral("ann@example.com")));
        // The empty item and the non-ASCII one must keep their place and their exact text.
        runTask(store.setStringList(QStringLiteral("unifiedRecentSearches"),
                                    {QStringLiteral("dj"), QString(), QStringLiteral("ü ✓")}));
        runTask(store.setStringList(QStringLiteral("empty"), {}));
        // This is 2^53 + 1, which a double cannot hold: a detour through one would come back as
        // 9007199254740992.
        runTask(store.setInt(QStringLiteral("count"), 9007199254740993LL));
        runTask(store.setDouble(QStringLiteral("ratio"), 0.1));
        runTask(store.setDouble(QStringLiteral("whole"), 2.0));
        runTask(store.setString(QStringLiteral("gone"), QStringLiteral("x")));
        runTask(store.remove(QStringLiteral("gone")));
    }
    PreferencesStore reopened(path());
    EXPECT_EQ(reopened.getBool(QStringLiteral("hasSeenOnboarding")), true);
    EXPECT_EQ(reopened.getString(QStringLiteral("saved_email")), QStringLiteral("ann@example.com"));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("unifiedRecentSearches")),
              QStringList({QStringLiteral("dj"), QString(), QStringLiteral("ü ✓")}));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_EQ(reopened.getInt(QStringLiteral("count")), 9007199254740993LL);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("ratio")), 0.1);
    // JSON writes 2.0 as 2; a double read still accepts it.
    EXPECT_EQ(reopened.getDouble(QStringLiteral("whole")), 2.0);
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("gone")));
    // The file holds e-mail addresses: owner only.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(path()) & others, 0);
    EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::ReadOwner);
}

TEST_F(PrefsFile, TypedReadsOfAnotherTypeFail) {
    // The null is a stored value, not a missing key, so reading it as a bool has to throw.
    writeRaw(R"({"b": true, "s": "text", "l": ["a"], "d": 1.5, "i": 3,
                 "n": null, "o": {"x": 1}, "mixed": ["a", 1]})");
    PreferencesStore store(path());
    struct Case {
        // A label printed when the case fails, not a preference key.
        const char* key;
        std::function<void()> read;
    };
    const QString b = QStringLiteral("b"), s = QStringLiteral("s"), l = QStringLiteral("l"),
                  d = QStringLiteral("d"), n = QStringLiteral("n"), o = QStringLiteral("o"),
                  mixed = QStringLiteral("mixed");
    const std::vector<Case> cases = {
        {"bool as text", [&] { (void)store.getString(b); }},
        {"text as bool", [&] { (void)store.getBool(s); }},
        {"list as text", [&] { (void)store.getString(l); }},
        {"text as list", [&] { (void)store.getStringList(s); }},
        {"double as int", [&] { (void)store.getInt(d); }},
        {"null as bool", [&] { (void)store.getBool(n); }},
        {"object as text", [&] { (void)store.getString(o); }},
        {"mixed array as list", [&] { (void)store.getStringList(mixed); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.read(), PreferencesTypeError) << c.key;
    // Widening is allowed: the integer 3 reads as 3.0, though 1.5 above is refused as an int.
    EXPECT_EQ(store.getDouble(QStringLiteral("i")), 3.0);
    // The table already proves that this read throws; here the exception's details are checked.
    try {
        (void)store.getBool(s);
    } catch (const PreferencesTypeError& e) {
        EXPECT_EQ(e.key(), s);
        EXPECT_EQ(e.actual(), QStringLiteral("a text"));
    }
    // Values no getter reads survive a rewrite of the file.
    runTask(store.setBool(QStringLiteral("b"), false));
    PreferencesStore reopened(path());
    EXPECT_TRUE(reopened.containsKey(QStringLiteral("o")));
    EXPECT_TRUE(reopened.containsKey(QStringLiteral("n")));
    // Throwing shows that the mixed array is still in the file, since a dropped key would read as
    // an empty optional.
    EXPECT_THROW((void)reopened.getStringList(mixed), PreferencesTypeError);
    EXPECT_EQ(reopened.getBool(b), false);
}

TEST_F(PrefsFile, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Must exist before the store is constructed, because the expected log line is written while
    // the file loads.
    kv::test::LogCapture log;
    // Cut off in the middle of a literal, so it does not parse as JSON.
    writeRaw("{\"pref_auto_play\": tru");
    PreferencesStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("unreadable")));
    QFile aside(path() + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{\"pref_auto_play\": tru"));
    runTask(store.setBool(QStringLiteral("pref_auto_play"), false));
    EXPECT_EQ(PreferencesStore(path()).getBool(QStringLiteral("pref_auto_play")), false);

    // Valid JSON, but the top level is an array, so there are no keys to take from it.
    writeRaw("[1, 2]");
    PreferencesStore notAnObject(path());
    EXPECT_TRUE(notAnObject.keys().isEmpty());
}

TEST_F(PrefsFile, AFailedWriteThrowsAndKeepsTheValueInMemory) {
    // A plain file where the folder should be: no write can succeed, even as root.
    QFile blocker(dir.filePath(QStringLiteral("prefs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(path());
    EXPECT_THROW(runTask(store.setString(QStringLiteral("saved_email"), QStringLiteral("a@b.c"))),
                 kv::PreferencesWriteError);
    // The failed write does not roll back the new value in memory.
    EXPECT_EQ(store.getString(QStringLiteral("saved_email")), QStringLiteral("a@b.c"));
    // JSON has no infinity. The value is rejected as an argument, not as a write error, and never
    // enters memory.
    EXPECT_THROW(runTask(store.setDouble(QStringLiteral("x"), qInf())), std::invalid_argument);
    EXPECT_FALSE(store.containsKey(QStringLiteral("x")));
}

TEST_F(PrefsFile, ClearEmptiesTheFile) {
    PreferencesStore store(path());
    runTask(store.setBool(QStringLiteral("a"), true));
    runTask(store.clear());
    EXPECT_TRUE(PreferencesStore(path()).keys().isEmpty());
}

}  // namespace
