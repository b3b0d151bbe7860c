/*
 * Drives the real program window from a test as a user would: pointer, wheel and key events go in,
 * and what the widgets and the display show is read back. SetUp() points the environment at a
 * fresh home and at a namespace of the local cloud, seeds it and makes a viewer; launch() then
 * creates the window, and TearDown() closes it before the reset. Widgets are looked up afresh by
 * name or words, with the top route preferred, and handed to the actions. Nearly every step rests
 * on waitUntil(), which polls while the event loop runs and cuts its patience once a check has
 * failed.
 */
#include "tests/journeys/support/journey.h"

#include <QtTest/qtestspontaneevent.h>
#include <zlib.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "app/core/korvane_app.h"
#include "app/gates/nav_bar_base.h"
#include "app/widgets/auth/elided_text_label.h"
#include "host/linux/host_window.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/messenger/snack_bar.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

namespace kv::journey {

namespace {

// The sample catalogue of the local cloud's default seed, with its posters and videos.
QJsonObject sampleCatalogue(int videoSeconds) {
    // Goes out as the "catalogue" part of the /seed request. The video length is the one value a
    // journey varies: the player journey sets 16 in its constructor, which runs before SetUp()
    // seeds.
    return QJsonObject{{"movies", 24},
                       {"series", 8},
                       {"collections", 6},
                       {"seasonsPerSeries", QJsonArray{1, 3}},
                       {"episodesPerSeason", QJsonArray{3, 6}},
                       {"seed", 7},
                       {"media", true},
                       {"posterLimit", 400},
                       {"videoSeconds", videoSeconds},
                       {"cacheDir", QStringLiteral(KV_JOURNEY_MEDIA_CACHE)}};
}

// An underscore goes before each capital except at the very start, so "OnboardingSkipped" becomes
// "onboarding_skipped". The result names the snapshot folder and, shortened, the namespace.
QString snakeName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        if (c.isUpper() && !out.isEmpty()) out += u'_';
        out += c.toLower();
    }
    return out;
}

// Qt marks a button's shortcut letter with an ampersand inside its text, so "&Close" has to be
// compared as "Close".
QString withoutMnemonic(QString text) {
    return text.remove(u'&');
}

// Null counts as not shown, so callers may pass a failed lookup. A widget that is scrolled away or
// covered by another still counts as shown; visiblePart() and the hit test in click() deal with
// those cases.
bool isShown(const QWidget* widget) {
    return widget && widget->isVisible() && widget->window()->isVisible();
}

// The words a widget shows: a label's text, an elided label's, or a button's.
QString shownText(const QWidget* widget) {
    // Other kinds of widget give an empty string, which label() takes as the sign to compare the
    // accessible name instead.
    if (const auto* l = qobject_cast<const QLabel*>(widget)) return l->text();
    if (const auto* e = qobject_cast<const ElidedTextLabel*>(widget)) return e->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget))
        return withoutMnemonic(b->text());
    return {};
}

// The first shown widget that `match` takes, one of the top route's before any other.
QWidget* firstShown(const std::function<bool(QWidget*)>& match) {
    // Holds the first match on a covered route. It is returned when no match turns up on the
    // current route or outside the routes altogether, so a page underneath cannot win over the one
    // on top.
    QWidget* any = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!isShown(w) || !match(w)) continue;
            kv::Route* owner = kv::Route::of(w);
            if (!owner || owner->isCurrent()) return w;
            if (!any) any = w;
        }
    }
    return any;
}

// `rect` of `widget` in its window, cut to what its ancestors leave visible.
QRect visiblePart(const QWidget* widget, QRect rect) {
    // The result is in window coordinates, while `rect` comes in the widget's own. A widget 200
    // high whose top lies 50 above its scroll viewport yields a rectangle 150 high, and one wholly
    // scrolled away yields an empty one. Siblings lying over the widget are not taken into
    // account.
    const QWidget* top = widget->window();
    QRect inTop(widget->mapTo(top, rect.topLeft()), rect.size());
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget()) {
        const QRect area(w->mapTo(top, QPoint(0, 0)), w->size());
        inTop &= area;
    }
    return inTop;
}

// A widget and its nearest named ancestors, for messages.
std::string describe(const QWidget* widget) {
    QString text;
    int named = 0;
    for (const QWidget* w = widget; w && named < 3; w = w->parentWidget()) {
        // Ancestors without a name are passed over, but the widget itself is kept even when
        // unnamed. It counts towards the three, so at most two ancestors follow it.
        if (w != widget && w->objectName().isEmpty()) continue;
        if (!text.isEmpty()) text += QStringLiteral(" in ");
        text += QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        ++named;
    }
    return text.toStdString();
}

}  // namespace

Journey::Journey() = default;
Journey::~Journey() = default;

// The environment has to be complete before launch() creates the window. A fatal failure here
// makes GoogleTest skip the journey's body, yet TearDown() still runs, which is why that one
// checks for a window first.
void Journey::SetUp() {
    const auto env = kv::test::cloudEnv();
    ASSERT_TRUE(env.has_value()) << "the journeys need the local cloud (ctest's fixture)";
    cloud = *env;
    const QString name = snakeName(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Keeps the journeys apart on one shared cloud. The test name is cut to 20 characters and its
    // underscores become hyphens: "onboarding_skipped" gives the prefix
    // "journey-onboarding-skipped".
    ns = kv::test::uniqueNamespace(QStringLiteral("journey-") + name.left(20).replace(u'_', u'-'));
    base = cloud.namespaceUrl(ns);
    ASSERT_TRUE(home_.isValid());

    // The program's folders, as a fresh user's home holds them.
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home_.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    QDir().mkpath(home_.filePath(QStringLiteral("tmp")));
    // Pictures (saved receipts) in this home too.
    QDir().mkpath(home_.filePath(QStringLiteral("config")));
    // On Linux, Qt looks up the pictures folder in this file under XDG_CONFIG_HOME, so it takes a
    // file here where the other folders take a variable.
    QFile userDirs(home_.filePath(QStringLiteral("config/user-dirs.dirs")));
    if (userDirs.open(QIODevice::WriteOnly))
        userDirs.write("XDG_PICTURES_DIR=\"" + home_.filePath(QStringLiteral("pictures")).toUtf8() +
                       "\"\n");
    userDirs.close();
    qputenv("TMPDIR", home_.filePath(QStringLiteral("tmp")).toUtf8());
    // The local cloud of this run, this journey's namespace of it.
    qputenv("FIREBASE_AUTH_EMULATOR_HOST", cloud.authEmulatorHost.toUtf8());
    // The namespace travels as a path behind the host, in the form host/ns/name. The URLs below
    // carry it through `base` instead.
    qputenv("FIRESTORE_EMULATOR_HOST",
            (cloud.firestoreHost + QStringLiteral("/ns/") + ns).toUtf8());
    qputenv("KORVANE_PUBLIC_BUCKET_URL",
            (base.toString() + QStringLiteral("/file/korvane-public")).toUtf8());
    qputenv("RENDER_API_URL", base.toString().toUtf8());
    qputenv("KORVANE_PAYMENT_URL",
            (base.toString() + QStringLiteral("/v1/payments/stk-push")).toUtf8());
    qputenv("KORVANE_UPLOAD_TOKEN_URL",
            (base.toString() + QStringLiteral("/v1/auth/b2-token")).toUtf8());

    snapFolder_ = QStringLiteral(KV_JOURNEY_SNAPSHOTS) + u'/' + name;
    // Pictures of an earlier run go first, so that the folder holds this run's steps alone, even
    // when the journey now takes fewer of them.
    QDir(snapFolder_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(snapFolder_));

    seedCatalogue();
    // An ASSERT leaves just the function it stands in, so a failed seeding has to be noticed here
    // before an account is asked for.
    if (HasFatalFailure()) return;
    viewer = makeAccount(QStringLiteral("viewer"));
}

void Journey::TearDown() {
    // The window closes before the reset, so the program is no longer running on the namespace
    // when its data goes.
    if (window_) closeWindow();
    admin("POST", QStringLiteral("/reset"));
}

void Journey::seedCatalogue() {
    int status = 0;
    const QJsonObject reply =
        admin("POST", QStringLiteral("/seed"), {{"catalogue", catalogue()}}, &status);
    ASSERT_EQ(status, 200) << QJsonDocument(reply).toJson().toStdString();
}

// Blocks until the reply is in, with 120 s as the limit. The JSON comes back whatever the status
// was, so a caller that depends on success passes `status` and checks it. Journeys also call this
// directly to change the server behind the program's back, such as a purchase made elsewhere or a
// refused file.
QJsonObject Journey::admin(const QByteArray& verb, const QString& route, const QJsonObject& body,
                           int* status) {
    const QUrl url(kv::test::CloudEnv::adminUrl(base).toString() + route);
    const kv::test::HttpResult result =
        kv::test::runTask(kv::test::httpCall(verb, url, body), 120s);
    if (status) *status = result.status;
    return result.json;
}

QJsonObject Journey::catalogue() const {
    return sampleCatalogue(videoSeconds);
}

// The random 64-bit number in the address lets one name be used for several accounts. `name` must
// not be empty, since its first letter is raised for the display name: "viewer" becomes "Viewer".
Account Journey::makeAccount(const QString& name, const QString& role) {
    Account account;
    account.email = QStringLiteral("%1-%2@korvane.test")
                        .arg(name)
                        .arg(QRandomGenerator::global()->generate64(), 0, 16);
    account.password = name + QStringLiteral("-pass-1");
    int status = 0;
    const QJsonObject reply =
        admin("POST", QStringLiteral("/seed"),
              {{"users", QJsonArray{QJsonObject{{"email", account.email},
                                                {"password", account.password},
                                                {"displayName", name.at(0).toUpper() + name.mid(1)},
                                                {"role", role}}}}},
              &status);
    // EXPECT rather than ASSERT, because GoogleTest's fatal checks work only in functions that
    // return void.
    EXPECT_EQ(status, 200);
    account.uid = reply.value("users").toArray().first().toObject().value("uid").toString();
    EXPECT_FALSE(account.uid.isEmpty());
    return account;
}

namespace {

// The URL is taken by value since a coroutine can outlive its caller's temporaries. Network errors
// are not reported here: an empty, partial or foreign body makes gunzip() return nothing, and
// librarySection() then adds the failure.
QCoro::Task<QByteArray> download(QUrl url) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(30));
    co_return reply->readAll();
}

QByteArray gunzip(const QByteArray& packed) {
    z_stream stream{};
    // Adding 16 to the window bits tells zlib to expect a gzip header and trailer rather than its
    // own format.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return {};
    QByteArray out;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    int result = Z_OK;
    // Each round fills the 64 KiB buffer anew, so 150,000 unpacked bytes arrive as 65,536, 65,536
    // and 18,928. Input that is cut short or damaged ends the loop with a code other than
    // Z_STREAM_END.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    // Half-unpacked data is dropped, so the caller sees either the whole file or an empty array.
    return result == Z_STREAM_END ? out : QByteArray();
}

}  // namespace

QJsonArray Journey::librarySection(const QString& name) {
    const QUrl url(base.toString() + QStringLiteral("/file/korvane-public/library/") + name +
                   QStringLiteral(".json.gz"));
    const QJsonDocument doc =
        QJsonDocument::fromJson(gunzip(kv::test::runTask(download(url), 60s)));
    // The records may be the document itself or sit in a field of an object. In an object the
    // first array wins, and QJsonObject goes through its keys in sorted order.
    if (doc.isArray()) return doc.array();
    for (const QJsonValue& value : doc.object())
        if (value.isArray()) return value.toArray();
    ADD_FAILURE() << "no records in " << url.toString().toStdString();
    return {};
}

// An empty string means that no record matched, so journeys check the title before they use it.
QString Journey::firstTitle(const QString& section,
                            const std::function<bool(const QJsonObject&)>& match) {
    for (const QJsonValue& record : librarySection(section))
        if (match(record.toObject())) return record[QStringLiteral("title")].toString();
    return {};
}

QString Journey::freeTitle(const QString& section) {
    return firstTitle(section, [](const QJsonObject& record) {
        // The default of -1 keeps a record with no numeric price from passing as free; a price of
        // 0 has to be stated.
        return record[QStringLiteral("status")].toString() == QLatin1String("public") &&
               record[QStringLiteral("price")].toInteger(-1) == 0;
    });
}

// Writes the user's document directly, in Firestore's typed value form. The account must already
// have its uid from makeAccount(), and the expiry lies 30 days ahead so that it is still to come
// while the journey runs.
void Journey::makePremium(const Account& account) {
    const QString expiry = QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODateWithMs);
    int status = 0;
    admin("PATCH", QStringLiteral("/documents/users/") + account.uid,
          {{"fields", QJsonObject{{"isPremium", QJsonObject{{"booleanValue", true}}},
                                  {"premiumExpiry", QJsonObject{{"timestampValue", expiry}}}}}},
          &status);
    EXPECT_EQ(status, 200);
}

void Journey::launch(QSize size) {
    ASSERT_FALSE(window_) << "the window is already open";
    window_ = std::make_unique<kv::host::HostWindow>(QStringLiteral(KV_JOURNEY_DATA_FOLDER),
                                                     std::vector<QByteArray>{});
    ASSERT_TRUE(window_->create(QStringLiteral("Korvane"), QPoint(10, 10), size));
    // The host shows its window on the app's first frame.
    ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }, 30s)) << "no first frame";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // With no window manager on the virtual display, the window takes the keyboard itself.
    window_->activateWindow();
    // Qt reports no focus widget while none of the program's windows is active, and key() and
    // type() send to that widget. Returning earlier could lose the first keystrokes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

// Does nothing without a window, so a journey may close it and TearDown() may follow. The first
// pause lets the program react to the close, the second lets deferred deletions run. The home and
// namespace stay, so launch() may be called again.
void Journey::closeWindow() {
    if (!window_) return;
    window_->close();
    settle();
    window_.reset();
    settle(50ms);
}

QWidget* Journey::window() const {
    return window_.get();
}

kv::Navigator* Journey::navigator() const {
    // Looked up on every call, so no pointer outlives a closed window. Null before the app exists,
    // which route() turns into an empty name and a waiting journey simply polls past.
    auto* app = window_ ? window_->findChild<KorvaneApp*>() : nullptr;
    return app ? app->navigator() : nullptr;
}

void Journey::resizeWindow(QSize size) {
    window_->resize(size);
    // The outcome is not checked: if the window settles on another size, the journey goes on with
    // that one after up to 5 s.
    waitUntil([&] { return window_->size() == size; }, 5s);
    settle(300ms);
}

QString Journey::route() const {
    kv::Navigator* nav = navigator();
    kv::Route* top = nav ? nav->currentRoute() : nullptr;
    return top ? top->settings().name : QString();
}

void Journey::waitForRoute(const QString& name, std::chrono::milliseconds limit) {
    // Only the top route counts. A miss is recorded without ending the journey, and from then on
    // waitUntil() gives later waits at most 3 s.
    if (!waitUntil([&] { return route() == name; }, limit))
        ADD_FAILURE() << "route " << name.toStdString() << " never came; the top is "
                      << route().toStdString();
}

QWidget* Journey::find(const QString& objectName) const {
    if (!window_) return nullptr;
    QWidget* any = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QList<QWidget*> found = top->findChildren<QWidget*>(objectName);
        // findChildren() leaves out the object it is called on, so a dialog or sheet that is
        // itself a top-level window is added by hand.
        if (top->objectName() == objectName) found.prepend(top);
        for (QWidget* widget : found) {
            if (!isShown(widget)) continue;
            kv::Route* owner = kv::Route::of(widget);
            if (!owner || owner->isCurrent()) return widget;
            // A match on a covered route is kept as second best, as in firstShown(). Finding a
            // widget therefore does not prove that its page is on top; waitForShell() checks that.
            if (!any) any = widget;
        }
    }
    return any;
}

QWidget* Journey::waitFor(const QString& objectName, std::chrono::milliseconds limit) {
    QWidget* found = nullptr;
    if (!waitUntil([&] { return (found = find(objectName)) != nullptr; }, limit)) {
        ADD_FAILURE() << "no widget " << objectName.toStdString() << " showed; route "
                      << route().toStdString();
    }
    // Null after a timeout, with the failure already recorded. Handing it on to click() is fine,
    // as that stops at its own check.
    return found;
}

QAbstractButton* Journey::button(const QString& text) const {
    return qobject_cast<QAbstractButton*>(firstShown([&](QWidget* w) {
        // The whole text has to match, apart from the mnemonic and outer spaces, and case counts:
        // "Sign In" does not find "Sign in".
        return qobject_cast<QAbstractButton*>(w) && shownText(w).trimmed() == text;
    }));
}

QAbstractButton* Journey::waitForButton(const QString& text, std::chrono::milliseconds limit) {
    QAbstractButton* found = nullptr;
    if (!waitUntil([&] { return (found = button(text)) != nullptr; }, limit))
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" showed";
    return found;
}

// A label, or a painted widget (a theme option, say) by the name it gives itself.
QWidget* Journey::label(const QString& text) const {
    return firstShown([&](QWidget* w) {
        // Buttons have their own lookup, so a caption is not mistaken for a button with the same
        // words.
        if (qobject_cast<QAbstractButton*>(w)) return false;
        const QString shown = shownText(w);
        return shown.isEmpty() ? w->accessibleName() == text : shown.trimmed() == text;
    });
}

QWidget* Journey::waitForLabel(const QString& text, std::chrono::milliseconds limit) {
    QWidget* found = nullptr;
    if (!waitUntil([&] { return (found = label(text)) != nullptr; }, limit))
        ADD_FAILURE() << "no text \"" << text.toStdString() << "\" showed";
    return found;
}

bool Journey::showsText(const QString& text) const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        // A part of a text is enough here, unlike in label(), so a receipt number is found inside
        // a longer line. Pages under the top one are searched as well.
        for (QWidget* w : top->findChildren<QWidget*>())
            if (isShown(w) && shownText(w).contains(text)) return true;
    }
    return false;
}

// Empty when no message is up, which lets a journey wait for the bar to go before it clicks the
// rows beneath.
QString Journey::snackBar() const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (kv::SnackBarWidget* bar : top->findChildren<kv::SnackBarWidget*>())
            if (isShown(bar)) return bar->message();
    }
    return {};
}

bool Journey::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Once a step has failed the rest of the journey only reports what follows from it:
    // no long waits for what cannot come.
    if (HasFailure()) limit = std::min(limit, std::chrono::milliseconds(3s));
    QElapsedTimer clock;
    clock.start();
    // The condition is tried before the clock is looked at, so one that already holds costs no
    // time.
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        // qWait() runs the event loop, and the program lives in this same thread. A plain sleep
        // would freeze the very thing being waited for.
        QTest::qWait(20);
    }
    return true;
}

void Journey::settle(std::chrono::milliseconds time) {
    QTest::qWait(int(time.count()));
}

// The event goes to the window at a point, not to the widget, so Qt delivers it to whatever really
// lies there, as with a real mouse. The point (-1, -1) stands for the centre. A fatal check ends
// this function alone, and the caller carries on.
void Journey::click(QWidget* widget, QPoint at) {
    ASSERT_TRUE(widget) << "nothing to click";
    ASSERT_TRUE(isShown(widget)) << widget->objectName().toStdString() << " is not shown";
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    // Out of sight in a scrolled page: the user scrolls to it first.
    if (!visiblePart(widget, widget->rect()).contains(widget->mapTo(widget->window(), at)))
        wheelUntilVisible(widget);
    QWidget* top = widget->window();
    // Worked out after any scrolling, since the wheel moves the widget within its window.
    const QPoint point = widget->mapTo(top, at);
    QWidget* hit = top->childAt(point);
    // A child of the widget, such as the icon in a button, is a proper target. Anything else over
    // the point is reported, and the click is still sent so that later pictures show what it did.
    if (hit && hit != widget && !widget->isAncestorOf(hit)) {
        ADD_FAILURE() << "the click on " << describe(widget) << " lands on " << describe(hit)
                      << ", which lies over it";
    }
    QWindow* handle = top->windowHandle();
    ASSERT_TRUE(handle);
    // The pointer arrives before the press, so hover and enter handling take place as they would
    // for a user.
    QTest::mouseMove(handle, point);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, point);
    settle();
}

// `whileHeld` runs after the last move and before the release, which lets a journey check a
// preview that must not yet have taken effect.
void Journey::drag(QWidget* widget, QPoint from, QPoint to, int steps,
                   const std::function<void()>& whileHeld) {
    ASSERT_TRUE(widget && isShown(widget)) << "nothing to drag on";
    QWidget* top = widget->window();
    QWindow* handle = top->windowHandle();
    ASSERT_TRUE(handle);
    const QPoint start = widget->mapTo(top, from);
    const QPoint end = widget->mapTo(top, to);
    QTest::mouseMove(handle, start);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing makes the last step land exactly on `end`. From x 300 to 100
        // in 10 steps the pointer passes 280, 260 and so on down to 100.
        QTest::mouseMove(handle, start + (end - start) * step / steps);
        settle(30ms);
    }
    if (whileHeld) whileHeld();
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
    settle();
}

void Journey::clickButton(const QString& text) {
    click(waitForButton(text));
}

void Journey::clickLabel(const QString& text) {
    click(waitForLabel(text));
}

// A notch is 120 units, Qt's measure for one click of a common wheel. Positive notches turn
// towards the top or left, so -1 moves a page down.
void Journey::wheel(QWidget* widget, int notches, QPoint at, bool horizontal) {
    ASSERT_TRUE(widget && isShown(widget));
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QWidget* top = widget->window();
    const QPoint point = widget->mapTo(top, at);
    QWidget* hit = top->childAt(point);
    if (!hit) hit = top;
    QTest::mouseMove(top->windowHandle(), point);
    // As the window delivers a wheel: to the widget under the pointer, passed up until taken.
    const QPoint angle = horizontal ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
    QWheelEvent event(hit->mapFrom(top, QPointF(point)), top->mapToGlobal(QPointF(point)), QPoint(),
                      angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // notify(), not sendEvent(): a sent event is not spontaneous and is not passed up.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(hit, &event);
    settle(60ms);
}

QWidget* Journey::focused() const {
    return QApplication::focusWidget();
}

void Journey::key(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // Lets a key such as Escape reach the window when nothing in it holds the focus. type() has no
    // such fallback, because text without a field is a failure.
    if (!target) target = QApplication::activeWindow();
    ASSERT_TRUE(target) << "no window takes the keyboard";
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle(60ms);
}

void Journey::type(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "no widget holds the focus to type \"" << text.toStdString() << "\"";
    QTest::keyClicks(target, text);
    settle(60ms);
}

void Journey::pickFile(const QString& path) {
    QFileDialog* dialog = nullptr;
    waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<QFileDialog*>(top); candidate && isShown(top))
                    dialog = candidate;
            return dialog != nullptr;
        },
        10s);
    ASSERT_TRUE(dialog) << "no file dialog opened";
    // The dialog may be deleted once it accepts the file. The QPointer then turns null, where the
    // raw pointer would dangle in the wait below.
    QPointer<QFileDialog> open(dialog);
    // No window manager runs on the journeys' display: its part, the keyboard for the new
    // window, is done here.
    dialog->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == dialog; }, 5s))
        << "the file dialog never got the keyboard";
    // This is the name Qt gives the field in its own file dialog, so the journey depends on that
    // dialog and not on a desktop's native one.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name) << "the file dialog has no file name field";
    click(name);
    type(path);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 10s))
        << "the file dialog did not take " << path.toStdString();
    // And the window manager's part again: the keyboard back to the window under it.
    window_->activateWindow();
    waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5s);
    settle();
}

void Journey::typeInto(QWidget* field, const QString& text) {
    ASSERT_TRUE(field);
    auto* edit = qobject_cast<QLineEdit*>(field);
    // A styled field may wrap the real editor. The click must give it the focus, as the keys that
    // follow go to whichever widget holds it.
    if (!edit) edit = field->findChild<QLineEdit*>();
    click(edit ? static_cast<QWidget*>(edit) : field);
    // What the field held already goes, as a user selects it before typing.
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

// Turns the wheel over the nearest scroll area until the whole widget is in sight. True at once if
// it already is, even without such an area. The 200 turns bound the search, for instance for a
// widget larger than its viewport, which can't be shown whole.
bool Journey::wheelUntilVisible(QWidget* widget) {
    if (!widget) return false;
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = widget->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    for (int turn = 0; turn < 200; ++turn) {
        if (visiblePart(widget, widget->rect()).size() == widget->size()) return true;
        if (!area) return false;
        QWidget* viewport = area->viewport();
        const QRect shown = visiblePart(viewport, viewport->rect());
        const QPoint top = widget->mapTo(widget->window(), QPoint(0, 0));
        const QPoint at = viewport->mapFrom(viewport->window(), shown.center());
        // Both positions are in window coordinates. With the viewport's visible top at 100, a
        // widget at 40 needs a turn up and one at 700 a turn down.
        wheel(viewport, top.y() < shown.top() ? 1 : -1, at);
    }
    return false;
}

bool Journey::wheelToCell(QAbstractItemView* view, const QModelIndex& cell) {
    if (!view || !cell.isValid()) return false;
    QWidget* viewport = view->viewport();
    for (int turn = 0; turn < 200; ++turn) {
        // Read again on each turn, because scrolling moves the cell and the view may lay out its
        // items anew.
        const QRect rect = view->visualRect(cell);
        const QRect shown = visiblePart(viewport, rect);
        if (shown.size() == rect.size()) return true;
        // The wheel goes over the part of the view the user can see.
        const QRect area = visiblePart(viewport, viewport->rect());
        // With no part of the view in sight there is no place to hold the pointer.
        if (area.isEmpty()) return false;
        const QPoint inTop(viewport->mapTo(viewport->window(), rect.topLeft()));
        const auto* list = qobject_cast<QListView*>(view);
        // A left-to-right list that does not wrap is a single row, so "before" means to the left.
        // One that wraps is a grid and is judged by height, like any other view.
        const bool horizontal =
            list && list->flow() == QListView::LeftToRight && !list->isWrapping();
        const bool before = horizontal ? inTop.x() < area.left() : inTop.y() < area.top();
        const QPoint at = viewport->mapFrom(viewport->window(), area.center());
        wheel(viewport, before ? 1 : -1, at);
    }
    return false;
}

void Journey::clickCell(QAbstractItemView* view, const QModelIndex& cell) {
    ASSERT_TRUE(view && cell.isValid()) << "no such cell";
    ASSERT_TRUE(wheelToCell(view, cell)) << "the cell never came into view";
    // The cell's rectangle is asked for after the scrolling; one taken earlier would point at
    // another cell.
    click(view->viewport(), view->visualRect(cell).center());
}

void Journey::reachLogin() {
    // The splash can lead to either screen, so both end the wait, and only onboarding needs the
    // detour through the sign-up form.
    ASSERT_TRUE(waitUntil(
        [&] {
            return route() == QLatin1String("/login-screen") ||
                   route() == QLatin1String("/onboarding-welcome-screen");
        },
        30s))
        << "the splash went to " << route().toStdString();
    if (route() == QLatin1String("/onboarding-welcome-screen")) {
        // Onboarding ends on the sign-up form; its "Sign In" leads to the login screen.
        clickButton(QStringLiteral("Skip"));
        waitForRoute(QStringLiteral("/signup-screen"));
        clickButton(QStringLiteral("Sign In"));
        waitForRoute(QStringLiteral("/login-screen"));
    }
}

void Journey::signIn(const Account& account, const QString& shell) {
    typeInto(waitFor(QStringLiteral("loginEmail")), account.email);
    typeInto(waitFor(QStringLiteral("loginPassword")), account.password);
    click(QStringLiteral("signInButton"));
    ASSERT_TRUE(waitFor(shell, 60s)) << "signing in did not reach " << shell.toStdString();
    // waitFor() is content with a shell under another route, so this second wait makes sure it is
    // really on top before the journey clicks.
    waitForShell(shell);
    // A user looks at the screen before the next click.
    settle(1s);
}

void Journey::waitForShell(const QString& shell, std::chrono::milliseconds limit) {
    const auto onTop = [&] {
        QWidget* widget = find(shell);
        kv::Route* owner = widget ? kv::Route::of(widget) : nullptr;
        // Stricter than find(): a shell that belongs to no route does not count.
        return owner && owner->isCurrent();
    };
    if (!waitUntil(onTop, limit))
        ADD_FAILURE() << shell.toStdString() << " is not on top; the top is "
                      << route().toStdString();
}

void Journey::signOut() {
    // The avatar is reached from the Home tab, so a navigation bar has to be on show when this is
    // called.
    openTab(QStringLiteral("Home"));
    click(waitFor(QStringLiteral("profileAvatar")));
    waitForRoute(QStringLiteral("/profile-screen"));
    QWidget* logout = waitFor(QStringLiteral("profileLogout"));
    ASSERT_TRUE(logout && wheelUntilVisible(logout)) << "Logout is out of reach";
    click(logout);
    click(QStringLiteral("logoutConfirm"));
    waitForRoute(QStringLiteral("/login-screen"));
}

void Journey::openTab(const QString& label) {
    NavBarBase* bar = nullptr;
    int index = -1;
    waitUntil([&] {
        for (NavBarBase* candidate : window_->findChildren<NavBarBase*>()) {
            if (!isShown(candidate)) continue;
            for (int i = 0; i < candidate->items().size(); ++i) {
                if (candidate->items().at(i).label == label) {
                    // The bar and index are set together, just before the wait ends, so checking
                    // `bar` alone is enough afterwards.
                    bar = candidate;
                    index = i;
                    return true;
                }
            }
        }
        return false;
    });
    ASSERT_TRUE(bar) << "no navigation shows \"" << label.toStdString() << "\"";
    // The entry is clicked through the rectangle the bar reports for it, not through a widget of
    // its own.
    click(bar, bar->entryRect(index).center());
}

QImage Journey::shownPixels(QWidget* widget) const {
    if (!widget) return {};
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    // Window 0 is the whole screen, so this reads what the display shows, including anything lying
    // over the widget. QWidget::grab() would have the widget paint itself again, and the player
    // journey compares the two to find a picture left behind.
    return widget->screen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

void Journey::snap(const QString& step) {
    settle(200ms);
    QRect area;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) area |= top->frameGeometry();
    QScreen* screen = window_ ? window_->screen() : QGuiApplication::primaryScreen();
    area &= screen->geometry();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // The two-digit counter keeps the files in step order when sorted by name: the first two of
    // the onboarding journey are 01-onboarding-2.png and 02-skipped.png.
    const QString file = QStringLiteral("%1/%2-%3.png")
                             .arg(snapFolder_)
                             .arg(++step_, 2, 10, QLatin1Char('0'))
                             .arg(step);
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

}  // namespace kv::journey
