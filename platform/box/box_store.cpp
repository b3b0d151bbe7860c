#include "platform/box/box_store.h"

#include <QDir>

namespace kv {

struct BoxStore::State {
    QMutex mutex;
    QString folder;
    QHash<QString, std::shared_ptr<BoxFile>> open;
};

namespace {

QString checkedName(const QString& name) {
    const QString lower = name.toLower();
    if (lower.isEmpty() || lower.contains(QLatin1Char('/')) || lower.contains(QLatin1Char('\\')) ||
        lower.contains(QLatin1String("..")) || lower.contains(QChar(0))) {
        throw BoxError(QStringLiteral("\"%1\" is not a valid box name.").arg(name));
    }
    return lower;
}

QString typeName(QMetaType type) {
    return QString::fromLatin1(type.name());
}

}  // namespace

BoxStore::BoxStore(std::shared_ptr<BoxFileSystem> fileSystem)
    : fs_(std::move(fileSystem)),
      registry_(std::make_shared<AdapterRegistry>()),
      state_(std::make_shared<State>()) {}

BoxStore::~BoxStore() {
    closeAll();
}

BoxStore& BoxStore::instance() {
    static BoxStore store;
    return store;
}

void BoxStore::init(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    QMutexLocker lock(&state_->mutex);
    state_->folder = path;
}

QString BoxStore::folder() const {
    QMutexLocker lock(&state_->mutex);
    return state_->folder;
}

void BoxStore::registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter) {
    registry_->registerAdapter(std::move(adapter));
}

bool BoxStore::isAdapterRegistered(int typeId) const {
    return registry_->isRegistered(typeId);
}

bool BoxStore::isBoxOpen(const QString& name) const {
    QMutexLocker lock(&state_->mutex);
    return state_->open.contains(name.toLower());
}

std::shared_ptr<BoxFile> BoxStore::openFile(const QString& name, QMetaType elementType) {
    const QString lower = checkedName(name);
    QMutexLocker lock(&state_->mutex);
    if (auto found = state_->open.value(lower)) {
        if (found->elementType() != elementType) {
            throw BoxError(QStringLiteral("The box \"%1\" is already open and of type %2.")
                               .arg(lower, typeName(found->elementType())));
        }
        return found;
    }
    if (state_->folder.isEmpty()) {
        throw BoxError(QStringLiteral("Cannot open box \"%1\": the box store has no folder; "
                                      "call init() first.")
                           .arg(lower));
    }
    fs_->createDirectories(state_->folder);
    auto file =
        BoxFile::open(lower, elementType, BoxPaths::forBox(state_->folder, lower), fs_, registry_);
    std::weak_ptr<State> weak = state_;
    file->setOnClosed([weak, lower, raw = file.get()] {
        if (auto state = weak.lock()) {
            QMutexLocker relock(&state->mutex);
            auto it = state->open.find(lower);
            if (it != state->open.end() && it->get() == raw) state->open.erase(it);
        }
    });
    state_->open.insert(lower, file);
    return file;
}

void BoxStore::closeAll() {
    QList<std::shared_ptr<BoxFile>> files;
    {
        QMutexLocker lock(&state_->mutex);
        files = state_->open.values();
    }
    for (const auto& file : files) file->close();
}

}  // namespace kv
