#pragma once

// The box store: a folder of boxes, the adapters that encode the app's types, and one
// open box per name for the whole process. Usage:
//
//   auto& store = kv::BoxStore::instance();
//   store.init(folder);
//   store.registerAdapter(std::make_shared<MovieAdapter>());
//   kv::Box<Movie> movies = store.openBox<Movie>("moviesBox");
//   movies.put("m1", movie);
//   kv::Box<QVariant> meta = store.openUntypedBox("_metaBox");
//
// Operations are synchronous and complete before they return, so two opens of one name
// on the loop share the same box without waiting on each other. The store may be set up
// from any thread (init, registration); boxes are used on one thread.

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

#include "platform/box/adapter_registry.h"
#include "platform/box/box.h"
#include "platform/box/box_file_system.h"

namespace kv {

class BoxStore {
public:
    explicit BoxStore(std::shared_ptr<BoxFileSystem> fileSystem = BoxFileSystem::local());
    // Closes every box still open.
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // The store of the process.
    static BoxStore& instance();

    // Sets the folder of the box files; created when a box opens.
    void init(const QString& folder);
    [[nodiscard]] QString folder() const;

    // Throws "TypeId <n> not allowed." outside 0 to 223 and an error naming a taken id.
    void registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter);
    [[nodiscard]] bool isAdapterRegistered(int typeId) const;
    [[nodiscard]] std::shared_ptr<AdapterRegistry> adapters() const { return registry_; }

    // Opens the box `name` (case-insensitive) with values of type T, or returns the box
    // already open under that name. Throws when it is open with another value type, when
    // no folder is set, when another process holds it, and on data it cannot decode; a
    // failed open leaves nothing behind, so the next call tries again.
    template <typename T>
    [[nodiscard]] Box<T> openBox(const QString& name) {
        return Box<T>(openFile(name, QMetaType::fromType<T>()));
    }
    [[nodiscard]] Box<QVariant> openUntypedBox(const QString& name) {
        return openBox<QVariant>(name);
    }
    [[nodiscard]] bool isBoxOpen(const QString& name) const;
    void closeAll();

private:
    struct State;
    std::shared_ptr<BoxFile> openFile(const QString& name, QMetaType elementType);

    std::shared_ptr<BoxFileSystem> fs_;
    std::shared_ptr<AdapterRegistry> registry_;
    std::shared_ptr<State> state_;
};

}  // namespace kv
