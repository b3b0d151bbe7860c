/*
 * Splits slash-separated paths and dotted field paths into checked segments, and turns segments
 * into the names and URLs that Firestore's REST interface takes. The parity checks for documents
 * and collections build on pathSegments, so they inherit its refusals. DocumentsRoot writes the
 * same location in two forms, plain text for names in request bodies and percent-encoded text for
 * URLs, and relativePath undoes the first of them. A malformed path or field path ends in an
 * exception, not in an empty result.
 */
#include "platform/firebase/firestore/paths.h"

#include <QRegularExpression>

#include "platform/firebase/core/firebase_exception.h"

namespace kv::firebase {

namespace {
[[noreturn]] void invalidPath(const QString& what, const QString& path) {
    throw FirestoreException(QStringLiteral("invalid-argument"),
                             QStringLiteral("%1: \"%2\"").arg(what, path));
}
}  // namespace

QStringList pathSegments(const QString& path) {
    if (path.isEmpty()) invalidPath(QStringLiteral("Empty path"), path);
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        // A leading, trailing or doubled slash shows up as an empty segment: "users/" splits into
        // "users" and "". Percent-encoding leaves dots alone, so "." or ".." would reach the URL
        // as a relative step.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            invalidPath(QStringLiteral("Invalid path"), path);
        }
    }
    return segments;
}

QStringList documentSegments(const QString& path) {
    QStringList segments = pathSegments(path);
    if (segments.size() % 2 != 0) invalidPath(QStringLiteral("Not a document path"), path);
    return segments;
}

QStringList collectionSegments(const QString& path) {
    QStringList segments = pathSegments(path);
    if (segments.size() % 2 != 1) invalidPath(QStringLiteral("Not a collection path"), path);
    return segments;
}

// Splits at each dot, so a field name that itself holds a dot can't be given this way. An empty
// string splits into one empty segment and is refused.
QStringList dottedFieldPath(const QString& path) {
    const QStringList segments = path.split(QLatin1Char('.'));
    for (const QString& segment : segments) {
        if (segment.isEmpty()) invalidPath(QStringLiteral("Invalid field path"), path);
    }
    return segments;
}

QString encodeFieldPath(const QStringList& segments) {
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    QStringList encoded;
    for (const QString& segment : segments) {
        if (simple.match(segment).hasMatch()) {
            encoded.append(segment);
        } else {
            QString quoted = segment;
            // Backslashes go first; the other way round, the backslash just put before a backquote
            // would be doubled too. The segment a`b comes out as `a\`b`.
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            quoted.replace(QLatin1Char('`'), QLatin1String("\\`"));
            encoded.append(QLatin1Char('`') + quoted + QLatin1Char('`'));
        }
    }
    return encoded.join(QLatin1Char('.'));
}

DocumentsRoot::DocumentsRoot(QString host, QString projectId)
    : host_(std::move(host)), projectId_(std::move(projectId)) {
    while (host_.endsWith(QLatin1Char('/'))) host_.chop(1);
}

QString DocumentsRoot::databaseName() const {
    return QStringLiteral("projects/%1/databases/(default)").arg(projectId_);
}

QString DocumentsRoot::documentsName() const {
    return databaseName() + QStringLiteral("/documents");
}

QString DocumentsRoot::documentName(const QStringList& segments) const {
    return documentsName() + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QUrl DocumentsRoot::url(const QStringList& segments, const QString& suffix) const {
    QByteArray text = host_.toUtf8() + "/v1/projects/" + QUrl::toPercentEncoding(projectId_) +
                      "/databases/(default)/documents";
    // Only the separators stay literal slashes: a segment "a b" becomes "a%20b", and a slash
    // inside a segment would become "%2F".
    for (const QString& segment : segments) text += '/' + QUrl::toPercentEncoding(segment);
    // Added without percent-encoding, so that the colon of ":runQuery" stays a colon.
    text += suffix.toUtf8();
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QString DocumentsRoot::relativePath(const QString& name) const {
    // The closing slash makes the match end at a segment boundary and keeps the result free of a
    // leading slash.
    const QString prefix = documentsName() + QLatin1Char('/');
    return name.startsWith(prefix) ? name.mid(prefix.size()) : QString();
}

}  // namespace kv::firebase
