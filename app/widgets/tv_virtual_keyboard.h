#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TVFocusWrapper;

// An on-screen keyboard for the TV sign-in layouts, worked with a remote through one
// TVFocusWrapper per key. The host screen edits its own text in the callbacks. Shift and
// symbols mode start off each time a keyboard is made.
class TVVirtualKeyboard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& text)> onKey;
        std::function<void()> onBackspace;
        std::function<void()> onEnter;
    };
    static constexpr const char* kWebmailDomain = "@gmail.com";

    explicit TVVirtualKeyboard(Callbacks callbacks, QWidget* parent = nullptr);

    [[nodiscard]] bool shift() const { return shift_; }
    [[nodiscard]] bool symbols() const { return symbols_; }

    // The labels a row shows now, 0-based (row 0 is the digits or symbols).
    [[nodiscard]] QStringList rowLabels(int row) const;
    // The key at `row`, `column`.
    [[nodiscard]] TVFocusWrapper* key(int row, int column) const;
    // The key showing `label` now, or null.
    [[nodiscard]] TVFocusWrapper* keyShowing(const QString& label) const;

private:
    enum class KeyKind { character, domain, shift, symbols, space, backspace, enter };
    struct Key {
        QString label;  // as defined, lower case
        KeyKind kind = KeyKind::character;
        int row = 0;
        int column = 0;
        TVFocusWrapper* wrapper = nullptr;
        QWidget* cap = nullptr;
    };

    void press(int index);
    void refresh();
    [[nodiscard]] QString shownLabel(const Key& key) const;
    friend class KeyCap;

    Callbacks callbacks_;
    QList<Key> keys_;
    bool shift_ = false;
    bool symbols_ = false;
};
