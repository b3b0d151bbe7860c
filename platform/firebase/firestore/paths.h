#pragma once

// Document and collection paths ("users/u1", "users/u1/purchases") and field paths.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kv::firebase {

// The segments of a slash-separated path. Throws FirestoreException "invalid-argument"
// for an empty path or segment, or a segment "." or "..".
QStringList pathSegments(const QString& path);
// A document path has an even number of segments, a collection path an odd one; both
// throw "invalid-argument" otherwise.
QStringList documentSegments(const QString& path);
QStringList collectionSegments(const QString& path);

// "a.b" -> ["a", "b"]; throws "invalid-argument" for an empty segment.
QStringList dottedFieldPath(const QString& path);
// The wire form of a field path: simple segments as they are, others in backquotes.
QString encodeFieldPath(const QStringList& segments);

// Where the documents of one project live: "{host}/v1/projects/{p}/databases/(default)/documents".
class DocumentsRoot {
public:
    DocumentsRoot() = default;
    DocumentsRoot(QString host, QString projectId);

    // "projects/{p}/databases/(default)" and ".../documents".
    QString databaseName() const;
    QString documentsName() const;
    // The full name of a document, for request bodies.
    QString documentName(const QStringList& segments) const;
    // The URL of a document or collection, segments percent-encoded, with an optional
    // suffix such as ":runQuery" (for the root itself, pass no segments).
    QUrl url(const QStringList& segments, const QString& suffix = {}) const;
    // The path relative to the documents root of a full name; empty when outside it.
    QString relativePath(const QString& name) const;

private:
    QString host_;
    QString projectId_;
};

}  // namespace kv::firebase
