/*
 * Changes the case of a whole text or of each blank-separated piece, title casing being built on
 * sentence casing.
 */
#include "app/utils/string_casing.h"

#include <QStringList>

QString toSentenceCase(const QString& text) {
    // front() needs a non-empty text, and runs of blanks make toTitleCase pass empty pieces.
    if (text.isEmpty()) return text;
    return QString(text.front()).toUpper() + text.mid(1).toLower();
}

QString toTitleCase(const QString& text) {
    QStringList pieces = text.split(u' ');
    for (QString& piece : pieces) piece = toSentenceCase(piece);
    return pieces.join(u' ');
}
