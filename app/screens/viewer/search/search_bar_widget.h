#pragma once

#include <QWidget>

class QToolButton;
namespace kv {
class TextField;
}

// The search screen's field row: a search icon, the field with its hint and, while the
// field holds text, a clear button. The screen connects the field's edits and the clear
// button to its search.
class SearchBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit SearchBarWidget(const QString& hint, QWidget* parent = nullptr);

    [[nodiscard]] kv::TextField* field() const { return field_; }
    [[nodiscard]] QToolButton* clearButton() const { return clear_; }

private:
    kv::TextField* field_;
    QToolButton* clear_;
};
