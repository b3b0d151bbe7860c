/*
 * Keeps one open BoxFile per lower-cased name in a State that the store shares with the jobs of
 * freshOpen. An open checks the name, marks it in `opening`, loads the file with the mutex
 * released, then moves the name from `opening` to `open`. Whichever way an open ends, `settled` is
 * signalled, which lets later opens of that name and waitForOpens go on. A closing file takes
 * itself out of `open` through its callback. A folder must be set with init before the first box
 * opens.
 */
#include "platform/box/box_store.h"

#include <QDir>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

namespace kv {

// Shared with the jobs of freshOpen, which may outlive the store.
struct BoxStore::State {
    explicit State(std::shared_ptr<BoxFileSystem> fileSystem) : fs(std::move(fileSystem)) {}

    const std::shared_ptr<BoxFileSystem> fs;
    const std::shared_ptr<AdapterRegistry> registry = std::make_shared<AdapterRegistry>();
    QMutex mutex;
    QWaitCondition settled;  // an open under way has ended, well or not
    QString folder;
    QHash<QString, std::shared_ptr<BoxFile>> open;
    QSet<QString> opening;  // names being opened, their files not yet published
    bool ended = false;     // the store is gone

    // With the mutex held.
    void waitForOpens() {
        while (!opening.isEmpty()) settled.wait(&mutex);
    }
};

namespace {

QString checkedName(const QString& name) {
    // The lower-cased name is the key of `open` and `opening`, so "MoviesBox" and "moviesbox" are
    // one box. Two dots are refused anywhere, so "a..b" throws too.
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
    : state_(std::make_shared<State>(std::move(fileSystem))) {}

BoxStore::~BoxStore() {
    {
        QMutexLocker lock(&state_->mutex);
        // Set before the wait, which releases the mutex: from here on openFile adds no name to
        // `opening`, so the set can only shrink.
        state_->ended = true;
        state_->waitForOpens();
    }
    closeAll();
}

BoxStore& BoxStore::instance() {
    static BoxStore store;
    return store;
}

void BoxStore::init(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    QMutexLocker lock(&state_->mutex);
    // Boxes open or loading are not moved, as openFile copies the folder under the mutex. An empty
    // folder stays empty here and makes openFile throw.
    state_->folder = path;
}

QString BoxStore::folder() const {
    QMutexLocker lock(&state_->mutex);
    return state_->folder;
}

void BoxStore::registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter) {
    state_->registry->registerAdapter(std::move(adapter));
}

bool BoxStore::isAdapterRegistered(int typeId) const {
    return state_->registry->isRegistered(typeId);
}

std::shared_ptr<AdapterRegistry> BoxStore::adapters() const {
    return state_->registry;
}

bool BoxStore::isBoxOpen(const QString& name) const {
    QMutexLocker lock(&state_->mutex);
    // False while the box is still loading, and for a name checkedName refuses, since `open` holds
    // checked names only.
    return state_->open.contains(name.toLower());
}

std::shared_ptr<BoxFile> BoxStore::openFile(const std::shared_ptr<State>& state,
                                            const QString& name, QMetaType elementType,
                                            const ReadBeforePublishing& readFresh) {
    const QString lower = checkedName(name);
    QMutexLocker lock(&state->mutex);
    while (state->opening.contains(lower)) state->settled.wait(&state->mutex);
    // Looked up before `ended` and `folder` are tested, so a box already open needs neither.
    if (auto found = state->open.value(lower)) {
        if (found->elementType() != elementType) {
            throw BoxError(QStringLiteral("The box \"%1\" is already open and of type %2.")
                               .arg(lower, typeName(found->elementType())));
        }
        return readFresh ? nullptr : found;
    }
    if (state->ended) {
        throw BoxError(
            QStringLiteral("Cannot open box \"%1\": the box store has been closed.").arg(lower));
    }
    if (state->folder.isEmpty()) {
        throw BoxError(QStringLiteral("Cannot open box \"%1\": the box store has no folder; "
                                      "call init() first.")
                           .arg(lower));
    }
    const QString folder = state->folder;
    state->opening.insert(lower);
    lock.unlock();

    // The file loads without the lock: opens of other names go on, and one of this name
    // waits above until the box is published or the open has failed.
    std::shared_ptr<BoxFile> file;
    try {
        state->fs->createDirectories(folder);
        file = BoxFile::open(lower, elementType, BoxPaths::forBox(folder, lower), state->fs,
                             state->registry);
        if (readFresh) readFresh(file);
    } catch (...) {
        file.reset();  // releases the box file's lock before a waiter tries again
        lock.relock();
        // If the name stayed in `opening`, its waiters and waitForOpens would block forever.
        state->opening.remove(lower);
        state->settled.wakeAll();
        throw;
    }
    // A shared_ptr in the callback would close a cycle from State to file to callback and back.
    std::weak_ptr<State> weak = state;
    file->setOnClosed([weak, lower, raw = file.get()] {
        if (auto owner = weak.lock()) {
            QMutexLocker relock(&owner->mutex);
            auto it = owner->open.find(lower);
            // The pointer is compared so that a file closing late does not remove a newer box of
            // the same name.
            if (it != owner->open.end() && it->get() == raw) owner->open.erase(it);
        }
    });
    lock.relock();
    // Both containers change under one lock, so a waiter cannot find the name in neither and load
    // the file again.
    state->opening.remove(lower);
    state->open.insert(lower, file);
    state->settled.wakeAll();
    return file;
}

void BoxStore::closeAll() {
    QList<std::shared_ptr<BoxFile>> files;
    {
        QMutexLocker lock(&state_->mutex);
        state_->waitForOpens();
        files = state_->open.values();
    }
    // Closed without the mutex, because the callback set in openFile locks it and a QMutex is not
    // recursive. The list keeps the files alive while callbacks erase them from `open`.
    for (const auto& file : files) file->close();
}

}  // namespace kv
