/*
 * Holds the preferences in a map in memory and mirrors that map to a JSON file. On loading,
 * simdjson parses the file and toValue() sorts each member into one alternative of the Value
 * variant, which the typed getters later ask for by type. Setters go through put(), which changes
 * the map and then has save() write all of it through Qt's JSON classes. Values that fit no getter
 * travel from load to save as Foreign.
 */
#include "platform/prefs/preferences_store.h"

#include <simdjson.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/files/app_folders.h"
#include "platform/log/log.h"

namespace kv {

namespace {

QString& defaultPathSetting() {
    static QString path;
    return path;
}

// Makes a copy, which the map needs: the view points into the parser's memory, and the parser is
// gone when load() returns.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies an element with everything nested in it. value_unsafe() skips the error check, which
// holds only because the switch has already matched the type.
QVariant toVariant(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::OBJECT: {
            QVariantMap map;
            const simdjson::dom::object object = element.get_object().value_unsafe();
            for (auto field : object) {
                map.insert(fromView(field.key), toVariant(field.value));
            }
            return map;
        }
        case element_type::ARRAY: {
            QVariantList list;
            const simdjson::dom::array array = element.get_array().value_unsafe();
            for (auto item : array) list.append(toVariant(item));
            return list;
        }
        case element_type::STRING:
            return fromView(element.get_string().value_unsafe());
        case element_type::INT64:
            return QVariant::fromValue<qint64>(element.get_int64().value_unsafe());
        case element_type::UINT64:
            return static_cast<double>(element.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return element.get_double().value_unsafe();
        case element_type::BOOL:
            return element.get_bool().value_unsafe();
        case element_type::NULL_VALUE:
            break;
    }
    // A nullptr variant is what QJsonValue::fromVariant() turns back into JSON null on saving.
    return QVariant::fromValue(nullptr);
}

PreferencesStore::Value toValue(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::BOOL:
            return element.get_bool().value_unsafe();
        case element_type::INT64:
            return static_cast<qint64>(element.get_int64().value_unsafe());
        // simdjson reports this type only for integers too large for qint64. They become doubles
        // and are rounded, so 18446744073709551615 turns into 18446744073709551616, and getInt
        // refuses them.
        case element_type::UINT64:
            return static_cast<double>(element.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return element.get_double().value_unsafe();
        case element_type::STRING:
            return fromView(element.get_string().value_unsafe());
        case element_type::ARRAY: {
            QStringList texts;
            const simdjson::dom::array array = element.get_array().value_unsafe();
            for (auto item : array) {
                std::string_view text;
                // get() returns an error code, so this is true for an item that is not a string.
                // One such item makes the whole array Foreign: ["a", 1] is kept as it is, while
                // ["a", "b"] and an empty array become lists of texts. The conversion starts again
                // from the array itself, so the texts already gathered are not lost.
                if (item.get_string().get(text))
                    return PreferencesStore::Foreign{toVariant(element)};
                texts.append(fromView(text));
            }
            return texts;
        }
        default:
            return PreferencesStore::Foreign{toVariant(element)};
    }
}

QJsonValue toJson(const PreferencesStore::Value& value) {
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QStringList>) {
                return QJsonArray::fromStringList(v);
            } else if constexpr (std::is_same_v<T, PreferencesStore::Foreign>) {
                return QJsonValue::fromVariant(v.json);
            } else {
                return QJsonValue(v);
            }
        },
        value);
}

// The numbers follow the order of the alternatives in Value, 0 for bool up to 4 for QStringList; a
// change to that order has to be made here too, or the error texts name the wrong kind.
QString kindName(const PreferencesStore::Value& value) {
    switch (value.index()) {
        case 0:
            return QStringLiteral("a boolean");
        case 1:
            return QStringLiteral("an integer");
        case 2:
            return QStringLiteral("a double");
        case 3:
            return QStringLiteral("a text");
        case 4:
            return QStringLiteral("a list of texts");
        default:
            return QStringLiteral("another JSON value");
    }
}

// Shared by the typed getters. get_if() matches the exact alternative and converts nothing, so any
// leniency, such as getDouble taking an integer, has to come before this call.
template <typename T>
std::optional<T> typed(const QMap<QString, PreferencesStore::Value>& values, const QString& key,
                       const char* expected) {
    const auto it = values.constFind(key);
    if (it == values.constEnd()) return std::nullopt;
    if (const T* v = std::get_if<T>(&*it)) return *v;
    throw PreferencesTypeError(key, QString::fromLatin1(expected), kindName(*it));
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) : path_(std::move(filePath)) {
    load();
}

QString PreferencesStore::defaultFilePath() {
    // An empty setting counts as none, so passing an empty path to setDefaultFilePath() brings the
    // app data folder back.
    if (!defaultPathSetting().isEmpty()) return defaultPathSetting();
    return kv::files::appDataFolder() + QStringLiteral("/preferences.json");
}

void PreferencesStore::setDefaultFilePath(const QString& path) {
    defaultPathSetting() = path;
}

PreferencesStore& PreferencesStore::instance() {
    static PreferencesStore store(defaultFilePath());
    return store;
}

QCoro::Task<PreferencesStore*> PreferencesStore::getInstance() {
    co_return &instance();
}

void PreferencesStore::reload() {
    // load() only adds to the map, and returns early when the file is absent, so without this keys
    // deleted from the file would live on in memory.
    values_.clear();
    load();
}

void PreferencesStore::load() {
    QFile file(path_);
    // An absent file is the normal first start: nothing is logged or set aside.
    if (!file.exists()) return;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray content = file.readAll();
        file.close();
        // root refers to memory owned by the parser, which therefore has to outlive the loop that
        // copies the members out.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        const auto error =
            parser.parse(content.constData(), static_cast<size_t>(content.size())).get(root);
        // Empty content is a parse error as well, so a file of zero bytes is also set aside.
        if (error) {
            problem = QString::fromUtf8(simdjson::error_message(error));
        } else if (!root.is_object()) {
            problem = QStringLiteral("the top level is not an object");
        } else {
            const simdjson::dom::object object = root.get_object().value_unsafe();
            for (auto field : object) {
                // When a key occurs twice in the file, the later member replaces the earlier one.
                values_.insert(fromView(field.key), toValue(field.value));
            }
            return;
        }
    }
    // Keep the unreadable file for inspection; the next write would replace it otherwise.
    const QString aside = path_ + QStringLiteral(".corrupt");
    // QFile::rename() does not overwrite, so an older copy has to go first; only the latest
    // unreadable file is kept.
    QFile::remove(aside);
    QFile::rename(path_, aside);
    kv::log(QStringLiteral(
                "⚠️ Preferences file %1 is unreadable (%2); starting empty, the old file "
                "is kept as %3")
                .arg(path_, problem, aside));
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    return typed<bool>(values_, key, "a boolean");
}

// The spelling in the file decides: 3 is read as an integer and accepted, 3.0 is read as a double
// and throws.
std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    return typed<qint64>(values_, key, "an integer");
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it != values_.constEnd()) {
        // A double set as 2.0 can come back from the file as the integer 2, which typed<double>()
        // alone would reject.
        if (const qint64* whole = std::get_if<qint64>(&*it)) return static_cast<double>(*whole);
    }
    return typed<double>(values_, key, "a double");
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    return typed<QString>(values_, key, "a text");
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
    return typed<QStringList>(values_, key, "a list of texts");
}

// An exception from put() is held in the task and rethrown where the task is awaited, so a caller
// that drops the task does not learn of a failed write. The other setters, remove() and clear()
// behave the same way.
QCoro::Task<> PreferencesStore::setBool(QString key, bool value) {
    put(key, value);
    co_return;
}

QCoro::Task<> PreferencesStore::setInt(QString key, qint64 value) {
    put(key, value);
    co_return;
}

QCoro::Task<> PreferencesStore::setDouble(QString key, double value) {
    // JSON has no notation for these numbers. Qt would write null, which loads as Foreign and
    // makes every later getDouble of the key throw. The check comes before put(), so neither
    // memory nor file changes.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("a preference cannot hold an infinite or NaN number");
    }
    put(key, value);
    co_return;
}

QCoro::Task<> PreferencesStore::setString(QString key, QString value) {
    put(key, std::move(value));
    co_return;
}

QCoro::Task<> PreferencesStore::setStringList(QString key, QStringList value) {
    put(key, std::move(value));
    co_return;
}

QCoro::Task<> PreferencesStore::remove(QString key) {
    // Removing an absent key leaves the file alone.
    if (values_.remove(key) > 0) save();
    co_return;
}

// Leaves a file with an empty object instead of deleting it, and writes even if the map was
// already empty.
QCoro::Task<> PreferencesStore::clear() {
    values_.clear();
    save();
    co_return;
}

void PreferencesStore::put(const QString& key, Value value) {
    // If save() throws, the new value is still in the map, and the next save that succeeds writes
    // it too, as each save covers the whole map.
    values_.insert(key, std::move(value));
    save();
}

void PreferencesStore::save() const {
    QJsonObject object;
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
        object.insert(it.key(), toJson(it.value()));
    }
    const QFileInfo info(path_);
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath())) {
        throw PreferencesWriteError(QStringLiteral("cannot create the folder of %1").arg(path_));
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PreferencesWriteError(
            QStringLiteral("cannot write %1: %2").arg(path_, file.errorString()));
    }
    // The file holds e-mail addresses and the like: the user's eyes only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result is not checked here because QSaveFile remembers a failed write and commit() then
    // returns false, leaving the old file in place.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        throw PreferencesWriteError(
            QStringLiteral("cannot write %1: %2").arg(path_, file.errorString()));
    }
}

}  // namespace kv
