/*
 * Builds the JSON of one Firestore write from its kind, its data and the document's full name.
 * buildWrite first splits the data: sentinels go into a list of transforms with their paths,
 * everything else into plain fields, and merges and updates also collect a mask of field paths.
 * The split has to come before encoding because encodeValue throws on a sentinel. Mask,
 * precondition and transforms are then added around the encoded fields as the kind requires.
 */
#include "platform/firebase/firestore/write_builder.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantHash>

#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/field_value.h"
#include "platform/firebase/firestore/paths.h"
#include "platform/firebase/firestore/value_codec.h"

namespace kv::firebase {

namespace {

// The path is kept as separate names and encoded only in encodeTransform, so a dot inside a name
// is not taken for a separator on the way.
struct Transform {
    QStringList path;
    FieldValue value;
};

bool isMap(const QVariant& value) {
    const int type = value.metaType().id();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// Call only when isMap holds: whatever is not a QVariantMap is read as a hash.
QVariantMap asMap(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QVariantMap) return value.toMap();
    QVariantMap map;
    const QVariantHash hash = value.toHash();
    for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
    return map;
}

// Moves the sentinels of `data` (at any depth) into `transforms`. A map that held only
// sentinels is dropped when `dropEmptied` (merges), kept empty otherwise.
QVariantMap extractTransforms(const QVariantMap& data, const QStringList& prefix,
                              QList<Transform>& transforms, bool dropEmptied) {
    QVariantMap plain;
    for (auto it = data.begin(); it != data.end(); ++it) {
        QStringList path = prefix;
        path.append(it.key());
        if (const FieldValue* sentinel = FieldValue::from(it.value())) {
            transforms.append(Transform{path, *sentinel});
        } else if (isMap(it.value())) {
            const QVariantMap inner = asMap(it.value());
            const QVariantMap kept = extractTransforms(inner, path, transforms, dropEmptied);
            // Merging {"a": {"t": sentinel}} leaves "a" empty. Were it kept, leafPaths would list
            // "a" and the write would replace the stored map with an empty one. A map the caller
            // passed in empty is kept, as that is a value to write.
            if (kept.isEmpty() && !inner.isEmpty() && dropEmptied) continue;
            plain.insert(it.key(), kept);
        } else {
            // Lists are passed on unsearched, so a sentinel inside one reaches encodeArray and
            // throws there.
            plain.insert(it.key(), it.value());
        }
    }
    return plain;
}

// For {"a": {"b": 1, "c": {}}, "d": 2} this lists a.b, a.c and d. An empty map counts as a leaf,
// otherwise it would be missing from the mask and never be written. A list is a leaf too and is
// replaced whole.
void leafPaths(const QVariantMap& data, const QStringList& prefix, QStringList& out) {
    for (auto it = data.begin(); it != data.end(); ++it) {
        QStringList path = prefix;
        path.append(it.key());
        if (isMap(it.value()) && !asMap(it.value()).isEmpty()) {
            leafPaths(asMap(it.value()), path, out);
        } else {
            out.append(encodeFieldPath(path));
        }
    }
}

// Needs a path of at least one name, with `index` inside it.
void insertAt(QVariantMap& map, const QStringList& path, int index, const QVariant& value) {
    const QString& key = path.at(index);
    if (index + 1 == path.size()) {
        map.insert(key, value);
        return;
    }
    // The inner map is a copy, so it is changed and then stored back under its key. Starting from
    // the existing map keeps earlier siblings: "a.b" followed by "a.c" gives one "a" with both
    // fields.
    QVariantMap inner = isMap(map.value(key)) ? asMap(map.value(key)) : QVariantMap();
    insertAt(inner, path, index + 1, value);
    map.insert(key, inner);
}

QJsonObject encodeTransform(const Transform& transform) {
    QJsonObject encoded{{QStringLiteral("fieldPath"), encodeFieldPath(transform.path)}};
    switch (transform.value.kind()) {
        case FieldValue::Kind::ServerTimestamp:
            encoded.insert(QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME"));
            break;
        case FieldValue::Kind::Increment:
            encoded.insert(QStringLiteral("increment"), encodeValue(transform.value.amount()));
            break;
    }
    return encoded;
}

QJsonObject documentBody(const QString& name, const QVariantMap& fields) {
    QJsonObject document{{QStringLiteral("name"), name}};
    if (!fields.isEmpty()) document.insert(QStringLiteral("fields"), encodeFields(fields));
    return document;
}

QJsonObject precondition(bool exists) {
    return QJsonObject{{QStringLiteral("exists"), exists}};
}

}  // namespace

QJsonObject buildWrite(const DocumentWrite& write, const QString& documentName) {
    // Returns before the data is looked at, so a delete ignores whatever `data` holds.
    if (write.kind == WriteKind::Delete)
        return QJsonObject{{QStringLiteral("delete"), documentName}};

    QList<Transform> transforms;
    QVariantMap fields;
    QStringList mask;
    switch (write.kind) {
        case WriteKind::Set:
        case WriteKind::Create:
            // Emptied maps are kept because the document is replaced: {"a": {"t": sentinel}}
            // writes "a" as an empty map, and the transform then fills a.t.
            fields = extractTransforms(write.data, {}, transforms, false);
            break;
        case WriteKind::Merge:
            fields = extractTransforms(write.data, {}, transforms, true);
            // Runs on the extracted fields, so the paths of sentinels stay out of the mask. A
            // masked path without a value would tell Firestore to delete that field.
            leafPaths(fields, {}, mask);
            break;
        case WriteKind::Update:
            for (auto it = write.data.begin(); it != write.data.end(); ++it) {
                // Only the top-level keys of an update are split at dots; keys of maps inside the
                // values stay plain names.
                const QStringList path = dottedFieldPath(it.key());
                if (const FieldValue* sentinel = FieldValue::from(it.value())) {
                    transforms.append(Transform{path, *sentinel});
                    continue;
                }
                QVariant value = it.value();
                if (isMap(value)) value = extractTransforms(asMap(value), path, transforms, false);
                insertAt(fields, path, 0, value);
                // The mask gets the key's own path, not its leaves, so a map replaces the whole
                // field. For {"a": {"b": 1}} an update masks "a", while a merge masks a.b and
                // leaves the other fields of "a" alone.
                mask.append(encodeFieldPath(path));
            }
            break;
        case WriteKind::Delete:
            break;
    }

    QJsonObject encoded{{QStringLiteral("update"), documentBody(documentName, fields)}};
    if (write.kind == WriteKind::Merge || write.kind == WriteKind::Update) {
        // Present even when empty: without a mask the write would replace the document.
        encoded.insert(
            QStringLiteral("updateMask"),
            QJsonObject{{QStringLiteral("fieldPaths"), QJsonArray::fromStringList(mask)}});
    }
    // Makes the commit fail when the document is missing. A merge gets no precondition and may
    // therefore create it.
    if (write.kind == WriteKind::Update)
        encoded.insert(QStringLiteral("currentDocument"), precondition(true));
    if (write.kind == WriteKind::Create)
        encoded.insert(QStringLiteral("currentDocument"), precondition(false));
    if (!transforms.isEmpty()) {
        QJsonArray encodedTransforms;
        for (const Transform& transform : transforms)
            encodedTransforms.append(encodeTransform(transform));
        encoded.insert(QStringLiteral("updateTransforms"), encodedTransforms);
    }
    return encoded;
}

}  // namespace kv::firebase
