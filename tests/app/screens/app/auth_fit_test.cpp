// The login and sign-up screens in every window size the shells run in, in both themes: every
// part of the form inside what shows it, no text cut where there is room, no scroll bar when
// the card fits, and both screens' cards in the same column. Each case leaves a PNG in
// <build>/snapshots to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/core/layout/responsive_layout.h"
#include "app/screens/app/login/login_screen.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/widgets/auth/elided_text_label.h"
#include "app/widgets/auth/google_sign_in_button.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::spin;

namespace {

const QSize kSizes[] = {{1280, 720}, {1280, 800}, {800, 600}, {560, 700}};

void useTheme(bool dark) {
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
    themes.applyNow();
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// True when `part` lies wholly inside each of its ancestors up to the window, that is
// nothing of it is cut by a parent or a scroll area's viewport.
bool wholeOnScreen(const QWidget* part, std::string& where) {
    for (const QWidget* up = part->parentWidget(); up; up = up->parentWidget()) {
        const QRect inUp(part->mapTo(up, QPoint(0, 0)), part->size());
        if (!up->rect().contains(inUp)) {
            where = describe(part).toStdString() + " at " + std::to_string(inUp.x()) + "," +
                    std::to_string(inUp.y()) + " " + std::to_string(inUp.width()) + "x" +
                    std::to_string(inUp.height()) + " in " + describe(up).toStdString() + " " +
                    std::to_string(up->width()) + "x" + std::to_string(up->height());
            return false;
        }
        if (up->isWindow()) break;
    }
    return true;
}

// The parts of `card` that the user reads or presses: each is wholly on screen, and its text
// is not cut while it is given the room for it.
void checkParts(QWidget* card) {
    std::string where;
    EXPECT_TRUE(wholeOnScreen(card, where)) << where;
    for (QWidget* part : card->findChildren<QWidget*>()) {
        if (!part->isVisibleTo(card)) continue;
        EXPECT_TRUE(wholeOnScreen(part, where)) << where;
        if (auto* label = qobject_cast<QLabel*>(part); label && !label->wordWrap()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << describe(part).toStdString();
        } else if (auto* google = qobject_cast<GoogleSignInButton*>(part)) {
            const QFontMetrics metrics(
                kv::currentTheme().textStyle(kv::TextRole::labelLarge).font());
            // The mark (20), its gap (10) and a margin of 12 on each side.
            EXPECT_LE(metrics.horizontalAdvance(google->text()) + 20 + 10 + 24, google->width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(part);
                   button && !button->text().isEmpty()) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()),
                      button->contentsRect().width())
                << describe(part).toStdString();
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << describe(part).toStdString();
        } else if (auto* text = qobject_cast<ElidedTextLabel*>(part)) {
            const QStringList lines = text->shownLines(text->width());
            EXPECT_FALSE(!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)))
                << text->objectName().toStdString() << ": " << lines.join('|').toStdString();
        }
    }
}

// Every scroll area of `screen` shows its vertical bar only when what it holds needs more
// height than it has.
void checkScrollBars(QWidget* screen, QWidget* card) {
    for (QScrollArea* scroll : screen->findChildren<QScrollArea*>()) {
        if (!scroll->isVisibleTo(screen) || !scroll->widget()) continue;
        const int needed = card->isAncestorOf(scroll) ? scroll->widget()->minimumSizeHint().height()
                                                      : card->minimumSizeHint().height();
        const bool fits = needed <= scroll->viewport()->height();
        if (fits) {
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                << "needs " << needed << " of " << scroll->viewport()->height();
        }
    }
}

struct Shown {
    QRect cardInWindow;
};

template <typename Screen>
Shown showScreen(const char* name, QSize size, bool dark) {
    QWidget window;
    window.resize(size);
    auto* screen = new Screen(&window);
    screen->setGeometry(window.rect());
    window.show();
    spin(std::chrono::milliseconds(150));
    auto* card = screen->template findChild<QWidget*>(QString::fromLatin1(name) + "Card");
    EXPECT_TRUE(card);
    if (!card) return {};
    // The card as a whole is on screen.
    const QRect cardInWindow(card->mapTo(&window, QPoint(0, 0)), card->size());
    checkParts(card);
    checkScrollBars(screen, card);
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    EXPECT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(window.grab().save(QStringLiteral("%1/%2-%3x%4-%5.png")
                                       .arg(dir, QString::fromLatin1(name))
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(dark ? "dark" : "light")));
    return {cardInWindow};
}

TEST(AuthFit, TheFormsFitEveryWindowInBothThemesInOneColumn) {
    kv::PluginRegistry::instance().reset();
    AppTheme::install();
    kv::test::ScreenScope scope;
    for (const bool dark : {false, true}) {
        useTheme(dark);
        for (const QSize size : kSizes) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(dark ? "dark" : "light")
                             .toStdString());
            const Shown login = showScreen<LoginScreen>("login", size, dark);
            const Shown signup = showScreen<SignupScreen>("signup", size, dark);
            EXPECT_EQ(login.cardInWindow.x(), signup.cardInWindow.x());
            EXPECT_EQ(login.cardInWindow.width(), signup.cardInWindow.width());
        }
    }
    useTheme(false);
}

}  // namespace
