/*
 * Turns the bytes of version.json into section versions, presence flags and errors first, and into
 * the section lists later. parse() keeps the parsed JSON tree in the private Document, because
 * readLists() goes back to it, possibly on another thread. The key table, the results and the pool
 * tasks are all matched by one section index. Since readLists() fills the same section entries
 * parse() made, parse() has to be done first, and a section that parse() left absent or marked
 * with an error gets no lists.
 */
#include "app/services/library_manifest.h"

#include <simdjson.h>

#include <QFuture>
#include <QScopeGuard>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>
#include <vector>

#include "app/models/map_view/map_view.h"
#include "app/services/json_variant.h"
#include "app/services/section_reader.h"

namespace {

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An integer as it is; anything else through its text, 0 when that is no decimal integer
// (so 5.0 and "v5" count as 0).
qint64 versionValue(const simdjson::dom::element& value) {
    using simdjson::dom::element_type;
    if (value.type() == element_type::INT64) return value.get_int64().value_unsafe();
    QString text;
    if (value.type() == element_type::STRING) {
        text = textOf(value.get_string().value_unsafe());
    } else {
        // This also takes unsigned numbers above the qint64 range: 9223372036854775808 fails the
        // conversion below and counts as 0.
        text = QString::fromStdString(simdjson::minify(value));
    }
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

// A missing key and a null value both give false; `out` is to be used only after true.
bool isPresent(const simdjson::dom::object& object, std::string_view key,
               simdjson::dom::element& out) {
    return !object.at_key(key).get(out) && !out.is_null();
}

// The top-level version wins whenever it is there and not null, even if its value counts as 0; the
// section's own "version" is only the fallback. With 7 at the top level and 9 in the section the
// result is 7.
qint64 remoteVersion(const simdjson::dom::object& manifest, const ManifestSectionKeys& keys) {
    simdjson::dom::element value;
    if (isPresent(manifest, keys.versionKey, value)) return versionValue(value);
    simdjson::dom::object section;
    if (!manifest.at_key(keys.section).get(section) && isPresent(section, "version", value))
        return versionValue(value);
    return 0;
}

// The entry `list` of a section object: null when absent or null, else the value.
std::optional<simdjson::dom::element> listEntry(const simdjson::dom::object& section,
                                                const char* list) {
    simdjson::dom::element value;
    if (section.at_key(list).get(value) || value.is_null()) return std::nullopt;
    return value;
}

}  // namespace

// The object is only a view into memory the parser owns, so the two are kept together and the
// parser must not parse again while `root` is in use.
struct LibraryManifest::Document {
    simdjson::dom::parser parser;
    simdjson::dom::object root;
};

LibraryManifest::LibraryManifest() : document_(std::make_unique<Document>()) {}
// Defined here, where Document is a complete type, as its unique_ptr needs for the delete.
LibraryManifest::~LibraryManifest() = default;

std::shared_ptr<LibraryManifest> LibraryManifest::parse(
    const QByteArray& body, const std::array<ManifestSectionKeys, 3>& keys) {
    // The constructor is private, which make_shared cannot reach.
    std::shared_ptr<LibraryManifest> out(new LibraryManifest);
    out->keys_ = keys;
    // simdjson needs padding after the text, hence the copy. It may go when parse() returns, since
    // the DOM keeps its strings in the parser.
    const simdjson::padded_string text(body.constData(), static_cast<size_t>(body.size()));
    simdjson::dom::element root;
    // The second test catches valid JSON whose root is no object, such as a list.
    if (out->document_->parser.parse(text).get(root) || root.get(out->document_->root)) {
        out->error = QStringLiteral("Invalid version.json data received: %1")
                         .arg(QString::fromUtf8(body.left(200)));
        return out;
    }
    const simdjson::dom::object& manifest = out->document_->root;
    for (size_t s = 0; s < keys.size(); ++s) {
        SectionManifest& entry = out->sections[s];
        // Read before the presence test, so a top-level version counts even when the section
        // object is absent.
        entry.remote = remoteVersion(manifest, keys[s]);
        simdjson::dom::object section;
        // An absent section, or one that is no object, is not an error: it stays not present and
        // intact() passes it.
        if (manifest.at_key(keys[s].section).get(section)) continue;
        entry.present = true;
        for (const char* list : kLists) {
            const std::optional<simdjson::dom::element> value = listEntry(section, list);
            if (!value || value->is_array()) continue;
            entry.error = QStringLiteral("%1.%2 is %3, not a list")
                              .arg(QLatin1StringView(keys[s].section), QLatin1StringView(list),
                                   ValueView::fromJson(*value).describeKind());
            // Only the first broken entry in kLists order is reported.
            break;
        }
    }
    return out;
}

// Looks at the sections alone. After a failed parse they are untouched and this gives true, so
// `error` has to be checked as well.
bool LibraryManifest::intact() const {
    return std::all_of(sections.begin(), sections.end(),
                       [](const SectionManifest& entry) { return entry.error.isEmpty(); });
}

void LibraryManifest::readLists(const std::shared_ptr<const kv::AdapterTable>& adapters) {
    if (!error.isEmpty()) return;
    // Each call writes only to its own section's entry and just reads the shared tree, so the
    // calls need no lock.
    const auto read = [this, &adapters](size_t s) {
        SectionManifest& entry = sections[s];
        simdjson::dom::object section;
        if (!entry.present || !entry.error.isEmpty() ||
            document_->root.at_key(keys_[s].section).get(section))
            return;
        std::array<QVariant, 4> stored;
        for (size_t i = 0; i < kLists.size(); ++i) {
            const std::optional<simdjson::dom::element> value = listEntry(section, kLists[i]);
            if (!value) {
                // An absent list still gets a put, of null, while its `lists` slot stays empty;
                // callers can so tell it from an empty list.
                stored[i] = QVariant::fromValue(nullptr);
                continue;
            }
            const QVariantList items = jsonToVariant(*value).toList();
            QStringList texts;
            texts.reserve(items.size());
            for (const QVariant& item : items) texts.append(item.toString());
            // The box gets the items as jsonToVariant() gave them; `lists` gets each of them as
            // text.
            stored[i] = items;
            entry.lists[i] = texts;
        }
        // The batch gets one put per list, under section and list name: a section key "movies"
        // would give "movies_genres".
        entry.stored.emplace(adapters);
        for (size_t i = 0; i < kLists.size(); ++i)
            entry.stored->addPut(
                kv::BoxKey(QStringLiteral("%1_%2").arg(QLatin1StringView(keys_[s].section),
                                                       QLatin1StringView(kLists[i]))),
                stored[i]);
    };
    // The sections side by side: their id lists run to thousands of entries each. The others
    // use this frame, so however the first one ends, they end before it is left.
    std::vector<QFuture<void>> others;
    // Declared after `others`, so it runs while the vector still exists.
    const auto settle = qScopeGuard([&others] {
        for (QFuture<void>& other : others) {
            try {
                other.waitForFinished();
            } catch (...) {  // only on the way out of a failure, which is what is thrown
            }
        }
    });
    for (size_t s = 1; s < sections.size(); ++s)
        others.push_back(QtConcurrent::run(&sectionReadPool(), read, s));
    // The first section is read on the calling thread, so the pool gets only the remaining ones.
    read(0);
    // Waiting here also raises a failure from a pool thread in the caller; the guard then waits
    // for the rest.
    for (QFuture<void>& other : others) other.waitForFinished();
}
