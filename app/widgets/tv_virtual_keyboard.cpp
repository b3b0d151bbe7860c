/*
 * Builds a six-row key grid from a table, with each key a painted KeyCap inside a TVFocusWrapper
 * whose tap calls press with the key's index in keys_. The stored labels never change: shownLabel
 * works out the current text from shift_ and symbols_, and painting, lookup and typed characters
 * all go through it. Changing mode therefore means flipping a flag and repainting, with no widget
 * rebuilt.
 */
#include "app/widgets/tv_virtual_keyboard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/constants/app_theme.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kKeyHeight = 42;
constexpr qreal kKeyRadius = 8;
constexpr qreal kKeyScale = 1.15;

const QStringList kDigits = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// Stands in for the digits column by column, so it needs an entry for every digit: shownLabel
// indexes it without a range check.
const QStringList kSymbols = {"!", "#", "$", "%", "&", "*", "(", ")", "/", "+"};

}  // namespace

// The face of one key: its tint and label, painted.
class KeyCap : public QWidget {
public:
    KeyCap(const TVVirtualKeyboard* keyboard, int index) : keyboard_(keyboard), index_(index) {
        setMinimumHeight(kKeyHeight);
        // The width is left to the row's stretch factors, so a long label does not widen its key.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // The wrapper sizes its margin from this hint: 48 at scale 1.15 grows by 3.6 a side, giving a
    // halo of 8, and with the border a key row is 42 + 22 = 64 high.
    QSize sizeHint() const override { return {48, kKeyHeight}; }
    QSize minimumSizeHint() const override { return {24, kKeyHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& key = keyboard_->keys_[index_];
        using Kind = TVVirtualKeyboard::KeyKind;
        QColor tint = AppTheme::at(Qt::white, 10);
        if (key.kind == Kind::domain) tint = AppTheme::at(QColor(0xFF607D8B), 20);
        if (key.kind == Kind::backspace) tint = AppTheme::at(QColor(0xFFF44336), 20);
        if (key.kind == Kind::enter) tint = AppTheme::at(QColor(0xFF4CAF50), 20);
        // Shift is the one key whose tint depends on state, so a change of shift_ needs a repaint.
        if (key.kind == Kind::shift && keyboard_->shift_) {
            tint = AppTheme::at(kv::currentTheme().color(kv::ColorRole::primary), 40);
        }
        const bool action = key.kind == Kind::shift || key.kind == Kind::symbols ||
                            key.kind == Kind::backspace || key.kind == Kind::enter;
        const QString label = keyboard_->shownLabel(key);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), kKeyRadius, kKeyRadius);
        QFont font(kv::kTextFamily);
        // The mode key changes size with its text: "ABC" is drawn at 18 pixels, "?123" at 14.
        font.setPixelSize(label.size() <= 3 ? 18 : 14);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(action ? QColor(Qt::white) : AppTheme::at(Qt::white, 70));
        painter.drawText(rect(), Qt::AlignCenter, label);
    }

private:
    const TVVirtualKeyboard* keyboard_;
    // An index and not a pointer, because keys_ may move its entries while the constructor is
    // still appending.
    int index_;
};

TVVirtualKeyboard::TVVirtualKeyboard(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    using Kind = KeyKind;
    const QList<QList<std::pair<QString, Kind>>> rows = [] {
        QList<QList<std::pair<QString, Kind>>> r(6);
        for (const QString& d : kDigits) r[0].append({d, Kind::character});
        for (QChar c : QStringLiteral("qwertyuiop")) r[1].append({QString(c), Kind::character});
        for (QChar c : QStringLiteral("asdfghjkl@")) r[2].append({QString(c), Kind::character});
        r[3].append({QStringLiteral("⇧"), Kind::shift});
        for (QChar c : QStringLiteral("zxcvbnm._-")) r[3].append({QString(c), Kind::character});
        for (const char* d : {kWebmailDomain, ".co.ke", ".com", ".net"}) {
            r[4].append({QString::fromUtf8(d), Kind::domain});
        }
        r[5] = {{QStringLiteral("?123"), Kind::symbols},
                {QStringLiteral("SPACE"), Kind::space},
                {QStringLiteral("⌫"), Kind::backspace},
                {QStringLiteral("ENTER"), Kind::enter}};
        return r;
    }();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (int r = 0; r < rows.size(); ++r) {
        auto* line = new QHBoxLayout();
        line->setSpacing(2);
        for (int c = 0; c < rows[r].size(); ++c) {
            // Taken before the append, so it is the position the new key gets. The tap action
            // captures it by value for the same reason.
            const int index = static_cast<int>(keys_.size());
            keys_.append(Key{rows[r][c].first, rows[r][c].second, r, c, nullptr, nullptr});
            auto cap = std::make_unique<KeyCap>(this, index);
            // Noted before the cap is moved into the wrapper, which then owns it; keys_ only
            // refers to both widgets.
            keys_[index].cap = cap.get();
            auto* wrapper = new TVFocusWrapper(
                std::move(cap), TVFocusWrapper::Options{.onTap = [this, index] { press(index); },
                                                        .focusedScale = kKeyScale,
                                                        .borderRadius = kKeyRadius});
            wrapper->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            keys_[index].wrapper = wrapper;
            // The last row has stretches 1, 2, 1, 2, so space and enter each get about a third of
            // the width.
            const bool wide = rows[r][c].second == Kind::space || rows[r][c].second == Kind::enter;
            line->addWidget(wrapper, wide ? 2 : 1);
        }
        // The wrappers were made without a parent; adding the row to the keyboard's own layout
        // makes them its children.
        column->addLayout(line);
    }
}

QString TVVirtualKeyboard::shownLabel(const Key& key) const {
    QString label = key.label;
    // Replaced before the case step below, which leaves symbols as they are. In symbols mode,
    // column 1 shows "#" instead of "2".
    if (key.row == 0 && symbols_) label = kSymbols[key.column];
    if (key.kind == KeyKind::symbols)
        label = symbols_ ? QStringLiteral("ABC") : QStringLiteral("?123");
    // Domain keys fail this test, so shift does not alter them.
    if (key.kind == KeyKind::character && label.size() == 1) {
        return shift_ ? label.toUpper() : label.toLower();
    }
    return label;
}

QStringList TVVirtualKeyboard::rowLabels(int row) const {
    QStringList labels;
    for (const Key& key : keys_) {
        // Keys were appended from left to right, so the labels come out in column order. A row
        // that does not exist gives an empty list.
        if (key.row == row) labels.append(shownLabel(key));
    }
    return labels;
}

TVFocusWrapper* TVVirtualKeyboard::key(int row, int column) const {
    for (const Key& key : keys_) {
        if (key.row == row && key.column == column) return key.wrapper;
    }
    // Rows differ in length: row 4 has four keys, so column 4 there ends here.
    return nullptr;
}

TVFocusWrapper* TVVirtualKeyboard::keyShowing(const QString& label) const {
    for (const Key& key : keys_) {
        // Matches what is shown now: with shift on, "A" finds a key and "a" does not.
        if (shownLabel(key) == label) return key.wrapper;
    }
    return nullptr;
}

void TVVirtualKeyboard::press(int index) {
    const Key key = keys_[index];
    switch (key.kind) {
        case KeyKind::character:
        case KeyKind::space: {
            // Read before shift is cleared, or a shifted letter would be typed in lower case.
            const QString text = key.kind == KeyKind::space ? QStringLiteral(" ") : shownLabel(key);
            const bool wasShift = shift_;
            shift_ = false;  // one key only
            // State and repaint are settled before the callback, so a host that asks for shift()
            // inside it already gets false. Space and digits use up shift as well.
            if (wasShift) refresh();
            if (callbacks_.onKey) callbacks_.onKey(text);
            return;
        }
        case KeyKind::domain:
            // The whole domain goes out as one text, and shift stays as it was.
            if (callbacks_.onKey) callbacks_.onKey(key.label);
            return;
        case KeyKind::shift:
            shift_ = !shift_;
            refresh();
            return;
        case KeyKind::symbols:
            symbols_ = !symbols_;
            refresh();
            return;
        case KeyKind::backspace:
            if (callbacks_.onBackspace) callbacks_.onBackspace();
            return;
        case KeyKind::enter:
            if (callbacks_.onEnter) callbacks_.onEnter();
            return;
    }
}

void TVVirtualKeyboard::refresh() {
    // Repainting is enough, as each cap asks for its label and tint when it paints.
    for (const Key& key : keys_) key.cap->update();
}
