#pragma once

// One read interface over the two map forms a record reader meets: a parsed JSON object
// (the library files, read straight from the simdjson DOM) and a QVariantMap (Firestore
// documents as the REST codec decodes them, and maps built in code). Integers, doubles,
// texts and timestamps keep their own kinds in both, so a reader can tell 150 from 150.0.
//
// A view over JSON refers into the simdjson document: the document (its parser) must
// outlive every view taken from it. A view over a QVariant holds its own shared copy.

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstddef>
#include <optional>
#include <string_view>

namespace simdjson::dom {
class element;
class object;
}  // namespace simdjson::dom

class MapView;

enum class ValueKind {
    Missing,  // the key is not in the map
    Null,
    Bool,
    Int,
    Double,
    Text,
    Timestamp,  // a Firestore timestamp (QDateTime); JSON has none
    List,
    Map,
    Other,  // anything else, e.g. a field-value sentinel or a byte array
};

class ValueView {
public:
    ValueView() = default;  // Missing
    static ValueView fromVariant(const QVariant& value);
    static ValueView fromJson(const simdjson::dom::element& value);

    [[nodiscard]] ValueKind kind() const;
    // Missing or null.
    [[nodiscard]] bool isAbsent() const;
    [[nodiscard]] bool isNumber() const;

    // Each accessor expects the matching kind and gives a default value otherwise.
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] qint64 toInt() const;
    // Int or Double, as a double.
    [[nodiscard]] double toDouble() const;
    [[nodiscard]] QString toText() const;
    [[nodiscard]] QDateTime toTimestamp() const;
    [[nodiscard]] QList<ValueView> toList() const;
    [[nodiscard]] MapView toMap() const;

    // For a Text value: whether it equals `text` exactly, without building a QString.
    [[nodiscard]] bool textEquals(QLatin1StringView text) const;
    // For a Text value read from JSON: its UTF-8 bytes, valid while the document lives;
    // nullopt for any other value or source.
    [[nodiscard]] std::optional<std::string_view> jsonText() const;

    // The QVariant behind a view over a QVariant, else null (a caller that knows a
    // registered type of its own looks here).
    [[nodiscard]] const QVariant* variant() const;

    // A short name of the value's kind for error messages ("an integer", "a text").
    [[nodiscard]] QString describeKind() const;

private:
    enum class Source : quint8 { None, Variant, Json };

    Source source_ = Source::None;
    QVariant variant_;
    alignas(std::max_align_t) unsigned char json_[16] = {};
};

class MapView {
public:
    MapView() = default;  // an empty map
    static MapView fromVariantMap(const QVariantMap& map);
    static MapView fromJson(const simdjson::dom::object& object);

    // Missing when the key is absent.
    [[nodiscard]] ValueView value(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const;

private:
    enum class Source : quint8 { None, Variant, Json };

    Source source_ = Source::None;
    QVariantMap variant_;
    alignas(std::max_align_t) unsigned char json_[16] = {};
};
