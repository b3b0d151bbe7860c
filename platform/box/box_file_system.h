#pragma once

// The narrow file interface of the box store. The engine reaches the disk only through
// it, so tests can wrap the real one (ForwardingFileSystem) and inject a full disk, a
// short write or a failing rename. Every failure throws BoxError.

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <span>

namespace kv {

// An open file with positioned reads and writes (never O_APPEND: a failed append must be
// cut back before the next one lands after it).
class BoxFileHandle {
public:
    virtual ~BoxFileHandle() = default;
    [[nodiscard]] virtual qint64 size() = 0;
    // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
    [[nodiscard]] virtual qint64 readAt(qint64 offset, char* data, qint64 size) = 0;
    // Writes all pieces back to back at `offset` in one gathered write, or throws (some
    // bytes may have been written).
    virtual void writeAt(qint64 offset, std::span<const QByteArrayView> pieces) = 0;
    virtual void truncate(qint64 size) = 0;
    // Flushes the data to the device.
    virtual void sync() = 0;
};

// Held while alive; releasing it deletes the lock file.
class BoxFileLock {
public:
    virtual ~BoxFileLock() = default;
};

class BoxFileSystem {
public:
    enum class OpenMode { ReadWrite, ReadWriteTruncate };

    virtual ~BoxFileSystem() = default;
    [[nodiscard]] virtual bool exists(const QString& path) = 0;
    virtual void createDirectories(const QString& path) = 0;
    // Creates the file (mode 0600) when missing.
    [[nodiscard]] virtual std::unique_ptr<BoxFileHandle> open(const QString& path,
                                                              OpenMode mode) = 0;
    // Replaces `to` atomically.
    virtual void rename(const QString& from, const QString& to) = 0;
    // A missing file is not an error.
    virtual void remove(const QString& path) = 0;
    // An exclusive lock on `path`, created when missing; nullptr when another process (or
    // another open file description in this one) holds it.
    [[nodiscard]] virtual std::unique_ptr<BoxFileLock> tryLock(const QString& path) = 0;

    // The local file system (POSIX calls, flock for the lock).
    static std::shared_ptr<BoxFileSystem> local();
};

// Passes every call to `target`; tests override the calls they want to break.
class ForwardingFileSystem : public BoxFileSystem {
public:
    explicit ForwardingFileSystem(std::shared_ptr<BoxFileSystem> target)
        : target_(std::move(target)) {}

    bool exists(const QString& path) override { return target_->exists(path); }
    void createDirectories(const QString& path) override { target_->createDirectories(path); }
    std::unique_ptr<BoxFileHandle> open(const QString& path, OpenMode mode) override {
        return target_->open(path, mode);
    }
    void rename(const QString& from, const QString& to) override { target_->rename(from, to); }
    void remove(const QString& path) override { target_->remove(path); }
    std::unique_ptr<BoxFileLock> tryLock(const QString& path) override {
        return target_->tryLock(path);
    }

protected:
    BoxFileSystem& target() { return *target_; }

private:
    std::shared_ptr<BoxFileSystem> target_;
};

// Passes every call to the wrapped handle.
class ForwardingFileHandle : public BoxFileHandle {
public:
    explicit ForwardingFileHandle(std::unique_ptr<BoxFileHandle> target)
        : target_(std::move(target)) {}

    qint64 size() override { return target_->size(); }
    qint64 readAt(qint64 offset, char* data, qint64 size) override {
        return target_->readAt(offset, data, size);
    }
    void writeAt(qint64 offset, std::span<const QByteArrayView> pieces) override {
        target_->writeAt(offset, pieces);
    }
    void truncate(qint64 size) override { target_->truncate(size); }
    void sync() override { target_->sync(); }

protected:
    BoxFileHandle& target() { return *target_; }

private:
    std::unique_ptr<BoxFileHandle> target_;
};

}  // namespace kv
