#include "platform/media/url_redaction.h"

#include <QRegularExpression>

namespace kv::media {

QString withoutUrlQueries(const QString& text) {
    // A URL runs to the next blank or quote; everything from its "?" or "#" on goes.
    static const QRegularExpression query(
        QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)"));
    QString out = text;
    out.replace(query, QStringLiteral("\\1"));
    return out;
}

}  // namespace kv::media
