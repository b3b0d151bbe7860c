#pragma once

// Turns one document write into a Write of the commit call: fields, update mask,
// precondition and the transforms of the field-value sentinels in the data.
//
//   Set     replaces the document (no mask).
//   Merge   writes the given leaves only (the mask lists every leaf path, so nested maps
//           merge too); creates the document when missing.
//   Update  keys are dotted field paths ("a.b"); each replaces its field; the document
//           must exist.
//   Create  like Set; the document must not exist.
//   Delete  removes the document.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace kv::firebase {

enum class WriteKind { Set, Merge, Update, Create, Delete };

struct DocumentWrite {
    WriteKind kind = WriteKind::Set;
    QString documentPath;
    QVariantMap data;
};

// `documentName` is the document's full name. Throws FirestoreException
// "invalid-argument" for data Firestore cannot hold.
QJsonObject buildWrite(const DocumentWrite& write, const QString& documentName);

}  // namespace kv::firebase
