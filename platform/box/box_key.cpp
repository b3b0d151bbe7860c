/*
 * Turns a key into text for messages and refuses, by throwing BoxError, a key that the box file
 * format cannot hold.
 */
#include "platform/box/box_key.h"

#include "platform/box/box_error.h"
#include "platform/box/box_format.h"

namespace kv {

QString BoxKey::toString() const {
    return isText_ ? text_ : QString::number(int_);
}

void BoxKey::checkStorable() const {
    if (!isText_) {
        if (int_ < 0 || int_ > box::kMaxIntKey) {
            throw BoxError(
                QStringLiteral("Integer key %1 is out of range: box keys lie in 0 to 4294967295.")
                    .arg(int_));
        }
        return;
    }
    // Tested ahead of the length shortcut, so that a short text with a lone surrogate is refused
    // too.
    if (!text_.isValidUtf16()) {
        throw BoxError(QStringLiteral("Text key \"%1\" is not valid Unicode.").arg(text_));
    }
    // UTF-8 never takes more than 3 bytes per UTF-16 unit, so short keys need no encoding.
    if (text_.size() * 3 <= box::kMaxTextKeyBytes) return;
    // Texts of up to 85 units have returned by now. 86 ASCII units pass at 86 bytes, while 86
    // units of 3 bytes each make 258 and fail.
    const qsizetype bytes = text_.toUtf8().size();
    if (bytes > box::kMaxTextKeyBytes) {
        throw BoxError(QStringLiteral("Text key \"%1…\" is %2 UTF-8 bytes long; a box key holds "
                                      "at most 255.")
                           .arg(text_.left(32))
                           .arg(bytes));
    }
}

}  // namespace kv
