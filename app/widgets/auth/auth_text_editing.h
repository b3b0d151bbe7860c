#pragma once

#include <QString>

class QLineEdit;

// How the TV layouts' on-screen keyboard edits the active input, as pure functions over
// the text and its selection, and their application to a line edit.
namespace AuthTextEditing {

struct EditState {
    QString text;
    // A collapsed selection is a caret; `valid` false means no selection at all.
    int selectionStart = 0;
    int selectionEnd = 0;
    bool valid = true;

    bool operator==(const EditState&) const = default;
};

// The selection is replaced by `typed` (without a selection it is appended); the caret
// ends collapsed right after it.
[[nodiscard]] EditState typeText(const EditState& state, const QString& typed);
// A selection is deleted, the caret at its start; else the character before the caret (the
// end without a selection) goes. Nothing happens at the start or in an empty text.
[[nodiscard]] EditState backspace(const EditState& state);

[[nodiscard]] EditState stateOf(const QLineEdit& edit);
void apply(QLineEdit& edit, const EditState& state);

}  // namespace AuthTextEditing
