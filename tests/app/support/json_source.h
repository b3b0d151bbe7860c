#pragma once

#include <simdjson.h>

#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <string>

#include "app/models/map_view/map_view.h"

namespace kv::test {

// A parsed JSON object kept alive for the views taken from it.
class JsonSource {
public:
    explicit JsonSource(const std::string& json);
    [[nodiscard]] MapView view() const { return MapView::fromJson(object_); }
    // The same object as a QVariantMap with every kind kept (150.0 stays a double).
    [[nodiscard]] QVariantMap variantMap() const;

private:
    std::unique_ptr<simdjson::dom::parser> parser_;
    simdjson::padded_string text_;
    simdjson::dom::object object_;
};

QVariant toVariant(const simdjson::dom::element& element);

}  // namespace kv::test
