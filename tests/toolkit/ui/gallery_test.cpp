/*
 * Renders sample controls, a dialog with a snack bar, and a bottom sheet to PNG files, once in the
 * light theme and once in the dark. Small factory functions build the controls in telling states,
 * such as an error, a busy button or a running refresh. For each theme the test puts every
 * factory's widget in a fresh panel, lets the event loop run briefly and grabs the result; the
 * overlays are then opened in one navigator window. The test checks that the files can be written,
 * not how they look, and the theme must be set before any widget is built.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/async/async.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/controls/refresh_area.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace std::chrono_literals;
using kv::test::spin;

namespace {

// A themed panel that holds one control, as a screen would.
class Panel : public QWidget {
public:
    // The panel takes ownership of the content, since adding it to the layout makes it a child.
    // The stretch below takes up spare height, so that the control sits at the top, and the filled
    // background gives the picture the theme's own backdrop.
    explicit Panel(QWidget* content) {
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(content);
        layout->addStretch(1);
    }
};

// One field with only a hint and one that is obscured, filled and in error, so a single picture
// covers both looks.
std::unique_ptr<QWidget> makeTextFields() {
    auto box = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(box.get());
    auto* email = new kv::TextField();
    email->setHint(QStringLiteral("Email"));
    email->setLeadingIcon(QStringLiteral("email"));
    layout->addWidget(email);
    auto* password = new kv::TextField();
    password->setHint(QStringLiteral("Password"));
    password->setLeadingIcon(QStringLiteral("lock"));
    password->setObscured(true);
    password->setText(QStringLiteral("secret"));
    password->setTrailingWidget(new kv::IconView(
        QStringLiteral("visibility"), kv::ColorRef(kv::ColorRole::onSurfaceVariant), 20));
    // The rule ignores the text and fails every time. Calling validate then shows the error
    // without any typing by a user.
    password->setValidator([](const QString&) -> std::optional<QString> {
        return QStringLiteral("Password must be at least 8 characters");
    });
    password->validate();
    layout->addWidget(password);
    return box;
}

std::unique_ptr<QWidget> makeButtons() {
    auto box = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(box.get());
    layout->addWidget(new kv::Button(QStringLiteral("Sign In")));
    auto* busy = new kv::Button(QStringLiteral("Send Link"));
    busy->setBusy(true);
    layout->addWidget(busy);
    layout->addWidget(new kv::Button(QStringLiteral("Outlined"), kv::ButtonVariant::outlined));
    layout->addWidget(new kv::Button(QStringLiteral("Forgot Password?"), kv::ButtonVariant::text));
    return box;
}

std::unique_ptr<QWidget> makeSwitches() {
    auto box = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(box.get());
    auto* on = new kv::ToggleSwitch();
    on->setChecked(true);
    layout->addWidget(on);
    layout->addWidget(new kv::ToggleSwitch());
    auto* label = new QLabel(QStringLiteral("Remember me"));
    kv::applyTextStyle(label, kv::TextRole::bodyMedium);
    layout->addWidget(label);
    layout->addStretch(1);
    return box;
}

std::unique_ptr<QWidget> makeChips() {
    auto box = std::make_unique<QWidget>();
    auto* flow = new kv::FlowLayout(box.get());
    for (const char* genre : {"Action", "Comedy", "Drama", "Gospel", "Kenyan movies", "Mix"}) {
        auto* chip = new kv::FilterChip(QString::fromUtf8(genre));
        // Wrapping the name in a QByteArray makes == compare the characters; two plain char
        // pointers would be compared by address. Comedy and Gospel come out selected, the other
        // four do not.
        chip->setChecked(QByteArray(genre) == "Comedy" || QByteArray(genre) == "Gospel");
        flow->addWidget(chip);
    }
    for (const char* active : {"Popular", "pg", "Comedy"}) {
        flow->addWidget(new kv::InputChip(QString::fromUtf8(active)));
    }
    return box;
}

std::unique_ptr<QWidget> makeSkeletons() {
    auto box = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(box.get());
    // Each card stands for a poster that is loading: a block of 100 by 140 with a full-width line
    // and a shorter one below it.
    for (int i = 0; i < 3; ++i) {
        auto* card = new QWidget();
        auto* column = new QVBoxLayout(card);
        auto* poster = new kv::SkeletonBlock(nullptr, 8);
        poster->setFixedSize(100, 140);
        column->addWidget(poster);
        auto* line = new kv::SkeletonBlock(nullptr, 4);
        line->setFixedSize(100, 12);
        column->addWidget(line);
        auto* shortLine = new kv::SkeletonBlock(nullptr, 4);
        shortLine->setFixedSize(60, 12);
        column->addWidget(shortLine);
        layout->addWidget(card);
    }
    auto* ring = new kv::ProgressRing();
    ring->setValue(0.65);
    layout->addWidget(ring);
    return box;
}

std::unique_ptr<QWidget> makeRefreshArea() {
    auto area = std::make_unique<kv::RefreshArea>();
    auto* label = new QLabel(QStringLiteral("Pull down to refresh"));
    label->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(label, kv::TextRole::titleMedium);
    area->setContent(label);
    area->setMinimumHeight(160);
    // Ten seconds is far longer than the 40 ms the test waits before its picture, so the refresh
    // is still running when the widget is grabbed.
    area->addAction([]() -> QCoro::Task<> { co_await QCoro::sleepFor(10s); });
    // The refresh is a coroutine this plain function cannot await, so it is detached and carries
    // on after the area is returned.
    kv::detach("gallery refresh", area->refresh());
    return area;
}

std::unique_ptr<QWidget> makePageView() {
    auto view = std::make_unique<kv::PageView>();
    for (const char* text : {"First page", "Second page"}) {
        auto* page = new QLabel(QString::fromUtf8(text));
        page->setAlignment(Qt::AlignCenter);
        kv::applyTextStyle(page, kv::TextRole::headlineSmall);
        view->addPage(page);
    }
    view->setMinimumHeight(120);
    return view;
}

// Returns void because gtest's ASSERT macros leave the function with a bare return. A failure
// therefore ends only this save, and the calling test goes on to its next picture.
void save(QWidget& widget, const QString& name, bool dark) {
    const QString dir = QStringLiteral(KV_GALLERY_DIR);
    // mkpath also succeeds when the folder is already there, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path =
        QStringLiteral("%1/%2_%3.png").arg(dir, name, dark ? QStringLiteral("dark") : "light");
    // The name joins control and theme, for example chips_dark.png, so the two themes do not
    // overwrite each other.
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
}

}  // namespace

// Writes one PNG per control and theme into the build folder, to check the look by eye.
TEST(Gallery, WritesEveryControlInBothThemes) {
    // Functions are listed instead of finished widgets, because each control has to be built anew
    // after the theme is switched.
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> controls = {
        {"text_field", makeTextFields}, {"buttons", makeButtons},
        {"switch", makeSwitches},       {"chips", makeChips},
        {"skeleton", makeSkeletons},    {"refresh_area", makeRefreshArea},
        {"page_view", makePageView},
    };
    for (bool dark : {false, true}) {
        kv::test::useTheme(dark);
        for (const auto& [name, make] : controls) {
            // The panel becomes the owner of the released widget and deletes it at the end of each
            // turn of the loop.
            Panel panel(make().release());
            panel.resize(560, 300);
            panel.show();
            spin(40ms);
            save(panel, name, dark);
        }
        // The overlays and the messenger, over a page.
        kv::test::NavigatorWindow w;
        auto* messenger = new kv::Messenger(w.window.get());
        // With no animation, the snack bar is already in its final place when the picture is taken
        // 40 ms later.
        messenger->setAnimationDuration(0ms);
        // The dialog stays open while the picture is taken. Its result is held but not awaited,
        // since awaiting it here would keep the test from reaching the pop that closes it.
        auto dialog = kv::showDialog(w.top(), [](const kv::RouteSettings&) {
            auto content = std::make_unique<kv::AlertDialog>();
            content->setTitle(QStringLiteral("Reset Password"));
            content->setMessage(QStringLiteral("Enter the email associated with your account."));
            auto* field = new kv::TextField();
            field->setHint(QStringLiteral("Email Address"));
            field->setLeadingIcon(QStringLiteral("email"));
            content->setBody(field);
            // The callback is empty because no button is pressed in these pictures.
            content->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text, {});
            content->addAction(QStringLiteral("Send Link"), kv::ButtonVariant::filled, {});
            return content;
        });
        kv::SnackBar snack;
        snack.message = QStringLiteral("Reset link sent! Check your inbox.");
        snack.icon = QStringLiteral("check_circle");
        snack.behavior = kv::SnackBarBehavior::floating;
        // A dark green of red 27, green 94 and blue 32, set together with white text in place of
        // the theme's colours, so it is the same in both pictures.
        snack.backgroundColor = QColor(0xFF1B5E20);
        snack.foregroundColor = Qt::white;
        messenger->showSnackBar(snack);
        spin(40ms);
        save(*w.window, QStringLiteral("dialog_and_snack_bar"), dark);
        // The dialog and its snack bar go before the next scene is built; otherwise they would
        // show up in the bottom sheet's picture.
        w.navigator->pop();
        messenger->removeCurrentSnackBar();
        kv::SnackBar error;
        error.message =
            QStringLiteral("Invalid credentials. Please check your email and password.");
        error.action = kv::SnackBarAction{QStringLiteral("Dismiss"), {}};
        // This message is still up when the sheet opens, so the next picture shows both together.
        messenger->showSnackBar(error);
        kv::BottomSheetOptions options;
        options.showDragHandle = true;
        auto sheet = kv::showModalBottomSheet(
            w.top(),
            [](const kv::RouteSettings&) {
                auto content = std::make_unique<QWidget>();
                auto* layout = new QVBoxLayout(content.get());
                layout->setContentsMargins(24, 8, 24, 24);
                auto* title = new QLabel(QStringLiteral("Sort by"));
                kv::applyTextStyle(title, kv::TextRole::titleLarge);
                layout->addWidget(title);
                for (const char* option : {"Latest", "Price: High to Low", "A-Z"}) {
                    layout->addWidget(
                        new kv::Button(QString::fromUtf8(option), kv::ButtonVariant::text));
                }
                return content;
            },
            options);
        spin(40ms);
        save(*w.window, QStringLiteral("bottom_sheet"), dark);
        w.navigator->pop();
    }
    // The theme is shared with the other tests, so the light one is put back after the dark round.
    kv::test::useTheme(false);
}
