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
// Threads. The store may be set up, and boxes opened, from any thread. An open holds no
// lock while it loads the file: a second open of the same name waits for the first and
// gets its box (or, when the first failed, tries again itself), opens of other names go
// on meanwhile. An open box is used on one thread, the UI thread. The one exception is
// freshOpen: its job builds a box on a pool thread and reads what the caller wants of it
// there, before the box is published; nobody else can reach the box until then, and from
// then on it belongs to the UI thread like any other.

#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/box/adapter_registry.h"
#include "platform/box/box.h"
#include "platform/box/box_file_system.h"

namespace kv {

// What a fresh open read of its box before publishing it.
template <typename T>
struct FreshBox {
    Box<T> box;
    QList<T> values;  // in key order
    BoxStats stats;
};

class BoxStore {
public:
    explicit BoxStore(std::shared_ptr<BoxFileSystem> fileSystem = BoxFileSystem::local());
    // Waits for the opens under way, then closes every box still open.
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
    [[nodiscard]] std::shared_ptr<AdapterRegistry> adapters() const;

    // Opens the box `name` (case-insensitive) with values of type T, or returns the box
    // already open under that name. Throws when it is open with another value type, when
    // no folder is set, when another process holds it, and on data it cannot decode; a
    // failed open leaves nothing behind, so the next call tries again.
    template <typename T>
    [[nodiscard]] Box<T> openBox(const QString& name) {
        return Box<T>(openFile(state_, name, QMetaType::fromType<T>()));
    }
    [[nodiscard]] Box<QVariant> openUntypedBox(const QString& name) {
        return openBox<QVariant>(name);
    }

    // A job for a pool thread, so that a large box loads away from the UI thread: it opens
    // `name` there when nobody has opened it yet and reads its values and statistics before
    // publishing the box. It gives nullopt when the box is open already (read it on the UI
    // thread then), and throws what openBox throws; values it cannot read as T throw too,
    // the box staying open as openBox and values() would leave it. The job holds its own
    // share of the store: run after the store is gone, it throws and opens nothing.
    // Texts of the values equal to one of `known` are read as that one (Box::values).
    template <typename T>
    [[nodiscard]] std::function<std::optional<FreshBox<T>>()> freshOpen(
        const QString& name, std::shared_ptr<const box::KnownTexts> known = {}) const {
        return [state = state_, name, known]() -> std::optional<FreshBox<T>> {
            std::optional<FreshBox<T>> fresh;
            std::exception_ptr unreadable;
            const auto read = [&](const std::shared_ptr<BoxFile>& file) {
                Box<T> box(file);
                try {
                    fresh.emplace(FreshBox<T>{box, box.values(known.get()), box.stats()});
                } catch (...) {
                    unreadable = std::current_exception();
                }
            };
            (void)openFile(state, name, QMetaType::fromType<T>(), read);
            if (unreadable) std::rethrow_exception(unreadable);
            return fresh;
        };
    }

    [[nodiscard]] bool isBoxOpen(const QString& name) const;
    // Waits for the opens under way, then closes every open box.
    void closeAll();

private:
    struct State;
    using ReadBeforePublishing = std::function<void(const std::shared_ptr<BoxFile>&)>;
    // The open box `name`; opened now, unless it is open or being opened already. With
    // `readFresh`, a box opened now is handed to it before it is published, and a box open
    // already gives nullptr.
    static std::shared_ptr<BoxFile> openFile(const std::shared_ptr<State>& state,
                                             const QString& name, QMetaType elementType,
                                             const ReadBeforePublishing& readFresh = {});

    std::shared_ptr<State> state_;
};

}  // namespace kv
