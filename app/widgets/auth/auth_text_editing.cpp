/*
 * Edits a text and its selection as values: a line edit is read into a state, a key makes a new
 * state from it, and the result is written back. Both edits return a collapsed caret, except that
 * backspace hands the state back unchanged when it has nothing to delete.
 */
#include "app/widgets/auth/auth_text_editing.h"

#include <QLineEdit>
#include <algorithm>

namespace AuthTextEditing {

namespace {

EditState collapsed(QString text, int caret) {
    return {std::move(text), caret, caret, true};
}

}  // namespace

EditState typeText(const EditState& state, const QString& typed) {
    if (!state.valid) {
        return collapsed(state.text + typed, int(state.text.size() + typed.size()));
    }
    const int size = int(state.text.size());
    // The selection may run backwards or past the text, so its ends are ordered and clamped first.
    // In "abcd" selected from 3 to 1, typing "X" replaces 1 to 3 and gives "aXd" with the caret at
    // 2.
    const int start = std::clamp(std::min(state.selectionStart, state.selectionEnd), 0, size);
    const int end = std::clamp(std::max(state.selectionStart, state.selectionEnd), 0, size);
    QString text = state.text;
    text.replace(start, end - start, typed);
    return collapsed(std::move(text), start + int(typed.size()));
}

EditState backspace(const EditState& state) {
    if (state.text.isEmpty()) return state;
    const int size = int(state.text.size());
    if (!state.valid) return collapsed(state.text.left(size - 1), size - 1);
    const int start = std::clamp(std::min(state.selectionStart, state.selectionEnd), 0, size);
    const int end = std::clamp(std::max(state.selectionStart, state.selectionEnd), 0, size);
    QString text = state.text;
    if (end > start) return collapsed(text.remove(start, end - start), start);
    if (start == 0) return state;
    return collapsed(text.remove(start - 1, 1), start - 1);
}

EditState stateOf(const QLineEdit& edit) {
    if (edit.hasSelectedText()) {
        const int start = edit.selectionStart();
        return {edit.text(), start, start + int(edit.selectedText().size()), true};
    }
    return collapsed(edit.text(), edit.cursorPosition());
}

void apply(QLineEdit& edit, const EditState& state) {
    edit.setText(state.text);
    // Must follow setText(), which moves the cursor to the end of the text.
    edit.setCursorPosition(state.selectionEnd);
}

}  // namespace AuthTextEditing
