/*
 * Keeps one process-wide table from interface type to shared implementation, plus the list of
 * registration names in call order. The header's templates turn an interface into its type_index
 * and cast the result back, so the storage here is type-erased. One mutex guards both containers,
 * and lookups return copies made under it.
 */
#include "toolkit/engine/plugin_registry.h"

namespace kv {

MissingPluginException::MissingPluginException(const QString& what)
    : std::runtime_error(("MissingPluginException(" + what + ")").toStdString()) {}

PluginRegistry& PluginRegistry::instance() {
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::beginRegistration(const QString& name) {
    QMutexLocker lock(&mutex_);
    registrations_.append(name);
}

QStringList PluginRegistry::registrations() const {
    QMutexLocker lock(&mutex_);
    return registrations_;
}

void PluginRegistry::reset() {
    QMutexLocker lock(&mutex_);
    registrations_.clear();
    implementations_.clear();
}

void PluginRegistry::put(std::type_index type, std::shared_ptr<void> implementation) {
    QMutexLocker lock(&mutex_);
    // Providing the same interface again replaces the earlier implementation.
    implementations_.insert(type, std::move(implementation));
}

std::shared_ptr<void> PluginRegistry::find(std::type_index type) const {
    QMutexLocker lock(&mutex_);
    // An unknown type yields a null pointer, which get() turns into the exception.
    return implementations_.value(type);
}

void PluginRegistry::throwMissing(const QString& interfaceName) {
    throw MissingPluginException(
        QStringLiteral("No implementation found for %1 on this platform").arg(interfaceName));
}

}  // namespace kv
