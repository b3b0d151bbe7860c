#pragma once

#include <QHashFunctions>
#include <QString>
#include <concepts>
#include <limits>

namespace kv {

// The key of a box entry: an integer (0 to 4,294,967,295 on disk) or a text (at most 255
// UTF-8 bytes on disk). A key out of those bounds can be built and looked up (it is never
// found), but writing it fails before anything is written.
class BoxKey {
public:
    BoxKey() = default;
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) BoxKey(I key)
        : text_(), int_(toInt64(key)), isText_(false) {}
    BoxKey(const QString& key) : text_(key), isText_(true) {}
    BoxKey(const char* utf8) : text_(QString::fromUtf8(utf8)), isText_(true) {}

    [[nodiscard]] bool isText() const { return isText_; }
    [[nodiscard]] bool isInt() const { return !isText_; }
    [[nodiscard]] qint64 toInt() const { return int_; }
    [[nodiscard]] const QString& text() const { return text_; }
    // The text, or the integer in decimal (for messages).
    [[nodiscard]] QString toString() const;

    // Throws BoxError when the key cannot be stored: an integer out of range, a text longer
    // than 255 UTF-8 bytes or not valid UTF-16.
    void checkStorable() const;

    // Key order: integers ascending, then texts by UTF-16 code units ("B" < "a").
    friend bool operator<(const BoxKey& a, const BoxKey& b) {
        if (a.isText_ != b.isText_) return !a.isText_;
        if (!a.isText_) return a.int_ < b.int_;
        return QStringView(a.text_).compare(QStringView(b.text_), Qt::CaseSensitive) < 0;
    }
    friend bool operator==(const BoxKey& a, const BoxKey& b) {
        return a.isText_ == b.isText_ && (a.isText_ ? a.text_ == b.text_ : a.int_ == b.int_);
    }
    // A hidden friend, found only by argument-dependent lookup on a BoxKey. As a function of
    // namespace kv it hid Qt's overloads there, so its own call on the integer converted it
    // back to a BoxKey and recursed until the stack ran out.
    friend size_t qHash(const BoxKey& key, size_t seed = 0) noexcept {
        return key.isText_ ? QT_PREPEND_NAMESPACE(qHash)(key.text_, seed)
                           : QT_PREPEND_NAMESPACE(qHash)(key.int_, seed ^ 0x9e37);
    }

private:
    template <typename I>
    static qint64 toInt64(I key) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(qint64)) {
            // Far beyond the stored range either way; keep it unstorable.
            if (key > static_cast<I>(std::numeric_limits<qint64>::max())) return -1;
        }
        return static_cast<qint64>(key);
    }

    QString text_;
    qint64 int_ = 0;
    bool isText_ = false;
};

}  // namespace kv
