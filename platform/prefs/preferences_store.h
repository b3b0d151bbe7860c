#pragma once

// The app's key-value preferences: booleans, integers, doubles, texts and lists of texts,
// kept in one JSON file.
//
// File format: one JSON object, key -> value, written whole on every change through a
// QSaveFile (a temporary file renamed over the old one), so a crash leaves either the old or
// the new file. A boolean is true/false, a text a string, a list of texts an array of
// strings, a number a number. JSON does not tell 2.0 from 2, so getDouble also accepts an
// integer; getInt refuses a number with a fraction. Values of any other JSON kind are kept
// and written back untouched, and every typed read of them fails.
//
// Reads are synchronous from memory. Typed getters answer nullopt for an absent key and
// throw PreferencesTypeError for a value of another type. Writes change memory first, then
// the file; a failed file write throws PreferencesWriteError and the value stays in memory.
// The setters are tasks so that callers can treat the store like any other service; they
// finish within the call. Use on one thread (the UI thread).

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <variant>

#include "platform/prefs/preferences_errors.h"

namespace kv {

class PreferencesStore {
public:
    // A value of a JSON kind that no typed getter reads (null, an object, a mixed array).
    struct Foreign {
        QVariant json;
    };
    using Value = std::variant<bool, qint64, double, QString, QStringList, Foreign>;

    // Loads `filePath` (absent means empty). An unreadable or malformed file is logged,
    // kept beside as "<file>.corrupt", and the store starts empty.
    explicit PreferencesStore(QString filePath);
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The process's store at defaultFilePath(), opened on first use.
    static QCoro::Task<PreferencesStore*> getInstance();
    static PreferencesStore& instance();
    // "<app data folder>/preferences.json" unless set. Setting it after the instance was
    // opened changes nothing for that instance.
    [[nodiscard]] static QString defaultFilePath();
    static void setDefaultFilePath(const QString& path);

    [[nodiscard]] const QString& filePath() const { return path_; }

    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;

    [[nodiscard]] bool containsKey(const QString& key) const { return values_.contains(key); }
    [[nodiscard]] QStringList keys() const { return values_.keys(); }

    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> setInt(QString key, qint64 value);
    QCoro::Task<> setDouble(QString key, double value);
    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setStringList(QString key, QStringList value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<> clear();

    // Reads the file again, dropping what memory holds.
    void reload();

private:
    void load();
    void put(const QString& key, Value value);
    void save() const;

    QString path_;
    QMap<QString, Value> values_;
};

}  // namespace kv
