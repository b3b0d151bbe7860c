/*
 * Implements the box file interfaces on POSIX descriptors. The file system object opens files and
 * takes locks, and each handle it returns owns its descriptor until destroyed. Reads and writes
 * name their offset, so no file position is shared between calls. A failed system call mostly ends
 * in one helper that throws a BoxError with the path and the system's text, while a lock held
 * elsewhere is an ordinary null result.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/box/box_error.h"
#include "platform/box/box_file_system.h"

namespace kv {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Takes the error number by value, so the caller reads errno before the calls made here can change
// it.
[[noreturn]] void fail(const char* what, const QString& path, int error) {
    throw BoxError(
        QStringLiteral("Could not %1 %2: %3")
            .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(error))));
}

class LocalFile : public BoxFileHandle {
public:
    LocalFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    ~LocalFile() override { ::close(fd_); }

    qint64 size() override {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) fail("read the size of", path_, errno);
        return info.st_size;
    }

    // Loops because pread may return fewer bytes than asked. The result is below `size` only when
    // the file ends first, so a caller has to compare the two; a read starting past the end gives
    // 0.
    qint64 readAt(qint64 offset, char* data, qint64 size) override {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, data + done, size - done, offset + done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("read", path_, errno);
            if (n == 0) break;
            done += n;
        }
        return done;
    }

    // Gathers the pieces into as few system calls as it can, without copying their bytes, so they
    // must stay alive until it returns. A failure partway throws with the earlier bytes already in
    // the file, and cutting them off is left to the caller.
    void writeAt(qint64 offset, std::span<const QByteArrayView> pieces) override {
        std::vector<iovec> left;
        left.reserve(pieces.size());
        for (QByteArrayView piece : pieces) {
            if (!piece.isEmpty()) {
                // iovec has no const form; pwritev only reads through the pointer.
                left.push_back({const_cast<char*>(piece.data()), size_t(piece.size())});
            }
        }
        size_t first = 0;
        while (first < left.size()) {
            // The system refuses more than IOV_MAX pieces in one call, so a longer list goes out
            // in several.
            const int count = int(std::min<size_t>(left.size() - first, IOV_MAX));
            const ssize_t n = ::pwritev(fd_, left.data() + first, count, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("write", path_, errno);
            offset += n;
            // Step over what was written; a short write resumes inside a piece.
            size_t done = size_t(n);
            // With pieces of 100 and 50 bytes and 120 written, the first is stepped over, done
            // falls to 20, and the second resumes at its byte 20 with 30 left.
            while (first < left.size() && done >= left[first].iov_len) {
                done -= left[first].iov_len;
                ++first;
            }
            if (first < left.size()) {
                left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
                left[first].iov_len -= done;
            }
        }
    }

    void truncate(qint64 size) override {
        while (::ftruncate(fd_, size) != 0) {
            if (errno != EINTR) fail("truncate", path_, errno);
        }
    }

    void sync() override {
        if (::fdatasync(fd_) != 0) fail("flush", path_, errno);
    }

private:
    int fd_;
    QString path_;
};

class LocalLock : public BoxFileLock {
public:
    LocalLock(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}
    // Unlink while still holding the lock, so a waiter never keeps a file nobody sees.
    ~LocalLock() override {
        ::unlink(path_.constData());
        ::close(fd_);
    }

private:
    int fd_;
    QByteArray path_;
};

class LocalFileSystem : public BoxFileSystem {
public:
    bool exists(const QString& path) override {
        struct stat info {};
        return ::stat(native(path).constData(), &info) == 0;
    }

    void createDirectories(const QString& path) override {
        if (!QDir().mkpath(path)) fail("create the folder", path, errno ? errno : EIO);
    }

    // Creates the file when it is missing, readable and writable by its owner alone. Existing
    // content is kept unless the mode asks for truncation.
    std::unique_ptr<BoxFileHandle> open(const QString& path, OpenMode mode) override {
        int flags = O_RDWR | O_CREAT | O_CLOEXEC;
        if (mode == OpenMode::ReadWriteTruncate) flags |= O_TRUNC;
        const int fd = ::open(native(path).constData(), flags, 0600);
        if (fd < 0) fail("open", path, errno);
        return std::make_unique<LocalFile>(fd, path);
    }

    // An existing file at `to` is replaced in one step, so others see either the old file or the
    // new one.
    void rename(const QString& from, const QString& to) override {
        if (::rename(native(from).constData(), native(to).constData()) != 0) {
            fail("rename", from, errno);
        }
    }

    void remove(const QString& path) override {
        // A file already gone counts as removed.
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT) fail("delete", path, errno);
    }

    // Does not wait: null means another holder has the lock, and any other failure throws. The
    // lock belongs to the open descriptor, so it lasts as long as the returned object.
    std::unique_ptr<BoxFileLock> tryLock(const QString& path) override {
        const QByteArray name = native(path);
        // The holder unlinks the file on release; a lock won on an unlinked file guards
        // nothing, so check that the path still names the locked file and retry if not.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) fail("open", path, errno);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                // Kept aside because close() may overwrite errno.
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK) return nullptr;
                fail("lock", path, error);
            }
            struct stat held {
            }, named{};
            // Device and inode together identify a file. They differ when the path was unlinked
            // and created anew between open and flock, and stat fails when it is simply gone; both
            // lead to another attempt.
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                return std::make_unique<LocalLock>(fd, name);
            }
            ::close(fd);
        }
        fail("lock", path, EAGAIN);
    }
};

}  // namespace

std::shared_ptr<BoxFileSystem> BoxFileSystem::local() {
    // Built on first use, which the language makes thread-safe, then shared by all callers.
    static const auto instance = std::make_shared<LocalFileSystem>();
    return instance;
}

}  // namespace kv
