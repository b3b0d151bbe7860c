#pragma once

// The process-wide registry of platform plugins (the channels). The host registers its
// implementations in a fixed order before the app's entry point runs; the app looks
// them up by interface. An interface names itself for error messages:
//
//   struct Connectivity { static constexpr const char* kInterfaceName = "Connectivity"; ... };

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <typeindex>

#include "toolkit/engine/engine_api.h"

namespace kv {

// Thrown by a lookup of a plugin nobody registered, and by the stubs of services that
// have no desktop implementation.
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString& what);
};

class PluginRegistry {
public:
    static PluginRegistry& instance();

    // Records `name` as the next registration; the engine calls this for every registrar.
    void beginRegistration(const QString& name);

    // Registration names in the order the host registered them.
    QStringList registrations() const;

    template <typename Interface>
    void provide(std::shared_ptr<Interface> implementation) {
        put(std::type_index(typeid(Interface)), std::move(implementation));
    }

    // Throws MissingPluginException when no implementation was registered.
    template <typename Interface>
    Interface& get() const {
        auto found = find(std::type_index(typeid(Interface)));
        if (!found) throwMissing(QString::fromUtf8(Interface::kInterfaceName));
        return *static_cast<Interface*>(found.get());
    }

    template <typename Interface>
    std::shared_ptr<Interface> find() const {
        return std::static_pointer_cast<Interface>(find(std::type_index(typeid(Interface))));
    }

    // Forgets every registration (tests register their own instances).
    void reset();

private:
    void put(std::type_index type, std::shared_ptr<void> implementation);
    std::shared_ptr<void> find(std::type_index type) const;
    [[noreturn]] static void throwMissing(const QString& interfaceName);

    mutable QMutex mutex_;
    QStringList registrations_;
    QHash<std::type_index, std::shared_ptr<void>> implementations_;
};

}  // namespace kv

// What a plugin's registration entry receives.
struct KvPluginRegistrar {
    QString name;
};
