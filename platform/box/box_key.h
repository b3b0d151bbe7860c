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
    BoxKey(const QString& key) : text_(key), int_(prefixOf(text_)), isText_(true) {}
    BoxKey(const char* utf8)
        : text_(QString::fromUtf8(utf8)), int_(prefixOf(text_)), isText_(true) {}

    [[nodiscard]] bool isText() const { return isText_; }
    [[nodiscard]] bool isInt() const { return !isText_; }
    [[nodiscard]] qint64 toInt() const { return isText_ ? 0 : int_; }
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
        if (a.int_ != b.int_) return quint64(a.int_) < quint64(b.int_);
        return QStringView(a.text_).compare(QStringView(b.text_), Qt::CaseSensitive) < 0;
    }
    friend bool operator==(const BoxKey& a, const BoxKey& b) {
        return a.isText_ == b.isText_ && a.int_ == b.int_ && (!a.isText_ || a.text_ == b.text_);
    }
    // A hidden friend, found only by argument-dependent lookup on a BoxKey. As a function of
    // namespace kv it hid Qt's overloads there, so its own call on the integer converted it
    // back to a BoxKey and recursed until the stack ran out.
    friend size_t qHash(const BoxKey& key, size_t seed = 0) noexcept {
        return key.isText_ ? QT_PREPEND_NAMESPACE(qHash)(key.text_, seed)
                           : QT_PREPEND_NAMESPACE(qHash)(key.int_, seed ^ 0x9e37);
    }

private:
    // A text key's first four UTF-16 code units, the first in the highest bits (zeros past
    // its end). Compared unsigned, they order texts as their code units do, up to a tie: an
    // index of tens of thousands of keys is searched and merged without reading their texts.
    static qint64 prefixOf(const QString& text) {
        const qsizetype size = text.size();
        const QChar* units = text.constData();
        quint64 bits = 0;
        for (qsizetype i = 0; i < 4; ++i)
            bits = (bits << 16) | (i < size ? units[i].unicode() : 0u);
        return static_cast<qint64>(bits);
    }

    template <typename I>
    static qint64 toInt64(I key) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(qint64)) {
            // Far beyond the stored range either way; keep it unstorable.
            if (key > static_cast<I>(std::numeric_limits<qint64>::max())) return -1;
        }
        return static_cast<qint64>(key);
    }

    QString text_;
    qint64 int_ = 0;  // the integer, or a text's prefix
    bool isText_ = false;
};

}  // namespace kv
