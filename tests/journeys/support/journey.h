#pragma once

// What every journey shares: the local cloud's namespace seeded with the sample catalogue and
// its media, a home folder of its own, and the app as the korvane program builds it (the
// engine loading data/app.so, the host's plugins, the root view) in a real window.
//
// A journey reads widgets and models to find where to act and to check what it sees; it acts
// only through input: mouse presses, releases and wheel turns delivered to the
// window at a point inside a widget or a cell (so whatever covers that point gets them, as it
// would for a user), keys to the widget holding the focus, text typed there.
//
// Each step can be written as a PNG: <build>/journeys/<journey>/NN-step.png.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "app/widgets/grid/poster_grid_model.h"
#include "tests/support/cloud_env.h"
#include "toolkit/ui/lists/value_list_model.h"

class QAbstractButton;
class QLabel;
namespace kv {
class Navigator;
}
namespace kv::host {
class HostWindow;
}

namespace kv::journey {

using namespace std::chrono_literals;

struct Account {
    QString email;
    QString password;
    QString uid;
};

class Journey : public ::testing::Test {
protected:
    Journey();
    ~Journey() override;
    void SetUp() override;
    void TearDown() override;

    // Starts the program's window at `size` (logical pixels) and waits for its first frame.
    void launch(QSize size = QSize(1280, 720));
    // Closes the window as a user does and waits until the app has let it go.
    void closeWindow();
    [[nodiscard]] QWidget* window() const;
    [[nodiscard]] kv::Navigator* navigator() const;
    // Resizes the window (a user dragging its edge) and lets the layout settle.
    void resizeWindow(QSize size);

    // --- What is on screen
    // The name of the top route of the root navigator ("" when none).
    [[nodiscard]] QString route() const;
    void waitForRoute(const QString& name, std::chrono::milliseconds limit = 30s);
    // The visible widget named `objectName`, preferring one inside the top route.
    [[nodiscard]] QWidget* find(const QString& objectName) const;
    template <typename T>
    [[nodiscard]] T* find(const QString& objectName) const {
        return qobject_cast<T*>(find(objectName));
    }
    QWidget* waitFor(const QString& objectName, std::chrono::milliseconds limit = 30s);
    // The visible button whose text is `text` (ampersands ignored).
    [[nodiscard]] QAbstractButton* button(const QString& text) const;
    QAbstractButton* waitForButton(const QString& text, std::chrono::milliseconds limit = 30s);
    // The visible words `text`, whole: a label, or a painted widget named by them.
    [[nodiscard]] QWidget* label(const QString& text) const;
    QWidget* waitForLabel(const QString& text, std::chrono::milliseconds limit = 30s);
    // Whether some visible label or button shows `text` (the whole of it, or a part).
    [[nodiscard]] bool showsText(const QString& text) const;
    // The message of the snack bar on screen; empty when none shows.
    [[nodiscard]] QString snackBar() const;
    // Spins the event loop until `done` holds; false after `limit`.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s);
    // Lets queued work and repaints run for `time`.
    void settle(std::chrono::milliseconds time = 150ms);

    // --- Input
    // A left click at `at` in `widget` (its centre when null). Fails the journey when
    // something else lies over that point.
    void click(QWidget* widget, QPoint at = QPoint(-1, -1));
    void click(const QString& objectName) { click(waitFor(objectName)); }
    void clickButton(const QString& text);
    // A click on the words `text` where they are shown (a row's title, say).
    void clickLabel(const QString& text);
    // A left-button drag in `widget` from `from` to `to`, in `steps` moves; `whileHeld` runs
    // before the release.
    void drag(QWidget* widget, QPoint from, QPoint to, int steps = 8,
              const std::function<void()>& whileHeld = {});
    // A plain wheel turn of `notches` (positive: away from the user, up) at `at` in `widget`;
    // `horizontal` for a tilt wheel.
    void wheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1), bool horizontal = false);
    // A key pressed and released on the focused widget.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Text typed into the focused widget.
    void type(const QString& text);
    // Clicks `field` and types `text` into it.
    void typeInto(QWidget* field, const QString& text);
    [[nodiscard]] QWidget* focused() const;
    // In the file dialog that has opened (Qt's own): the window manager gives it the keyboard,
    // the user clicks its file name field, types `path` and presses Return. Waits until the
    // dialog has closed.
    void pickFile(const QString& path);

    // Turns the wheel over the scroll area that holds `widget` until it is wholly visible.
    bool wheelUntilVisible(QWidget* widget);

    // --- Cells of painted lists and grids
    // The first row of `view` whose record satisfies `match`, or an invalid index.
    template <typename T>
    QModelIndex row(QAbstractItemView* view, const std::function<bool(const T&)>& match) const {
        const QAbstractItemModel* model = view ? view->model() : nullptr;
        if (const auto* values = dynamic_cast<const kv::ValueListModel<T>*>(model)) {
            for (int i = 0; i < values->rowCount(); ++i)
                if (match(values->at(i))) return values->index(i, 0);
        } else if (const auto* grid = dynamic_cast<const PosterGridModel<T>*>(model)) {
            for (int i = 0; i < grid->itemCount(); ++i)
                if (match(grid->at(i))) return grid->index(i, 0);
        }
        return {};
    }
    template <typename T>
    QModelIndex rowTitled(QAbstractItemView* view, const QString& title) const {
        return row<T>(view, [&](const T& item) { return item.title == title; });
    }
    // Scrolls `cell` into view by wheel turns over `view` and clicks its centre.
    void clickCell(QAbstractItemView* view, const QModelIndex& cell);
    // Turns the wheel over `view` until `cell` is wholly visible; false when it never is.
    bool wheelToCell(QAbstractItemView* view, const QModelIndex& cell);

    // --- Steps every journey takes
    // From the splash: through onboarding by "Skip" when it shows (and on from the sign-up
    // form by its "Sign In" link), to the login screen.
    void reachLogin();
    // Types the account into the login form and signs in; waits for the viewer's shell.
    void signIn(const Account& account, const QString& shell = QStringLiteral("ViewerScreen"));
    // Waits until the signed-in shell (its tabs) is the top route again.
    void waitForShell(const QString& shell = QStringLiteral("ViewerScreen"),
                      std::chrono::milliseconds limit = 30s);
    // Signs out from the profile (the avatar, "Logout", its confirmation) to the login screen.
    void signOut();
    // The shell's side navigation entry labelled `label`.
    void openTab(const QString& label);

    // Opens `title` from the poster grid of tab `tab` and waits for its details route and
    // its play button.
    template <typename T>
    void openDetails(const QString& tab, const QString& title, const QString& route) {
        openTab(tab);
        auto* grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(waitUntil([&] { return rowTitled<T>(grid, title).isValid(); }))
            << title.toStdString() << " is not in the " << tab.toStdString() << " grid";
        settle(800ms);
        clickCell(grid, rowTitled<T>(grid, title));
        waitForRoute(route);
        ASSERT_TRUE(waitFor(QStringLiteral("playButton")));
        settle(600ms);
    }

    // The pixels the display shows where `widget` is (video included).
    [[nodiscard]] QImage shownPixels(QWidget* widget) const;
    // Writes the window (and whatever shows over it) as NN-<step>.png.
    void snap(const QString& step);
    [[nodiscard]] QString snapFolder() const { return snapFolder_; }

    // --- The local cloud
    // devcloud's test controls of this journey's namespace.
    QJsonObject admin(const QByteArray& verb, const QString& route, const QJsonObject& body = {},
                      int* status = nullptr);
    // A new account of `role` in the namespace (a document under users/ as the server writes it).
    Account makeAccount(const QString& name, const QString& role = QStringLiteral("viewer"));
    // The records of a library section file ("movies", "series", "collections") as served.
    QJsonArray librarySection(const QString& name);
    // The title of the first record of a library section that `match` takes; empty when none.
    QString firstTitle(const QString& section,
                       const std::function<bool(const QJsonObject&)>& match);
    // The first free one: status "public", price 0.
    QString freeTitle(const QString& section);
    // Makes `account` a premium subscriber for 30 days.
    void makePremium(const Account& account);

    // Length of the sample catalogue's videos; a journey that plays them to their end may
    // set it in its constructor.
    int videoSeconds = 4;
    // The generator options of the catalogue the namespace is seeded with (devcloud's
    // /__admin/seed): by default the sample catalogue with its posters and videos.
    [[nodiscard]] virtual QJsonObject catalogue() const;
    kv::test::CloudEnv cloud;
    QString ns;
    QUrl base;
    Account viewer;

private:
    void seedCatalogue();

    QTemporaryDir home_;
    std::unique_ptr<kv::host::HostWindow> window_;
    QString snapFolder_;
    int step_ = 0;
};

}  // namespace kv::journey
