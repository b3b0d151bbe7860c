/*
 * Finds the app's standard folders, creates them when needed and narrows them to the owner on
 * every call. A failure is logged and the path is returned all the same.
 */
#include "platform/files/app_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/log/log.h"

namespace kv::files {

bool ensurePrivateFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path)) return false;
    constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Applied to an existing folder too, but to the last one alone: parents made by mkpath() keep
    // their permissions.
    return QFile::setPermissions(path, kOwnerOnly);
}

namespace {

QString privateLocation(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (!ensurePrivateFolder(path))
        kv::log(QStringLiteral("⚠️ Cannot make %1 private").arg(path));
    return path;
}

}  // namespace

QString appDataFolder() {
    return privateLocation(QStandardPaths::AppDataLocation);
}

QString appCacheFolder() {
    return privateLocation(QStandardPaths::CacheLocation);
}

}  // namespace kv::files
