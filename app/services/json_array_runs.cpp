#include "app/services/json_array_runs.h"

#include <QtEndian>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first '"' at or after `at`, or `size`. Eight bytes at a time: strings are short (names,
// paths), so a call per string costs more than it saves, and a byte at a time is slow.
qsizetype nextQuote(const char* text, qsizetype at, qsizetype size) {
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kQuotes = kOnes * quint8('"');
    constexpr quint64 kHighs = kOnes * 0x80;
    for (; at + 8 <= size; at += 8) {
        quint64 word;
        std::memcpy(&word, text + at, 8);
        const quint64 x = qFromLittleEndian(word) ^ kQuotes;
        // The lowest byte that is 0 in x, i.e. '"' in the text, has its high bit set here.
        const quint64 zero = (x - kOnes) & ~x & kHighs;
        if (zero != 0) return at + std::countr_zero(zero) / 8;
    }
    while (at < size && text[at] != '"') ++at;
    return at;
}

// The bytes that matter inside an element outside its strings.
constexpr std::array<bool, 256> kNesting = [] {
    std::array<bool, 256> table{};
    for (const char c : {'"', '{', '}', '[', ']'}) table[quint8(c)] = true;
    return table;
}();

#if defined(__SSE2__)
constexpr qsizetype kBlock = 64;

// One bit per byte of a 64-byte block: whether it is `c`.
struct Block {
    explicit Block(const char* at) {
        for (int i = 0; i < 4; ++i)
            parts[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    }
    [[nodiscard]] quint64 bitsOf(char c) const {
        const __m128i wanted = _mm_set1_epi8(c);
        quint64 bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(parts[i], wanted))))
                    << (16 * i);
        return bits;
    }
    __m128i parts[4];
};

// Bit i set when an odd number of the bits 0 to i are.
quint64 prefixXor(quint64 bits) {
    for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
    return bits;
}
#endif

}  // namespace

// Inside an element, 64 bytes at a time: which bytes are in strings follows from the quotes
// alone while a block holds no backslash, and only the brackets outside strings change the
// depth. Gives where the byte-wise scan goes on: where the element ends, at a block with a
// backslash (scanned byte-wise to its end), or short of the end of the text.
qsizetype JsonArrayRuns::skipInElement(const char* text, qsizetype at, qsizetype size) {
#if defined(__SSE2__)
    // A text fed up to a backslash goes on with the byte it escapes.
    if (at < bytewiseUntil_ || (inString_ && at > 0 && text[at - 1] == '\\')) return at;
    for (; size - at >= kBlock; at += kBlock) {
        const Block block(text + at);
        if (block.bitsOf('\\') != 0) {
            bytewiseUntil_ = at + kBlock;
            return at;
        }
        const quint64 quotes = block.bitsOf('"');
        // Set from an opening quote up to its closing one.
        const quint64 inString = prefixXor(quotes) ^ (inString_ ? ~quint64(0) : 0);
        const quint64 opens = (block.bitsOf('{') | block.bitsOf('[')) & ~inString;
        const quint64 closes = (block.bitsOf('}') | block.bitsOf(']')) & ~inString;
        for (quint64 brackets = opens | closes; brackets != 0; brackets &= brackets - 1) {
            const quint64 bit = brackets & (~brackets + 1);
            if ((opens & bit) != 0) {
                ++depth_;
            } else if (--depth_ == 0) {
                inString_ = false;
                return at + std::countr_zero(bit) + 1;
            }
        }
        inString_ = (inString >> 63) != 0;
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(size);
#endif
    return at;
}

JsonArrayRuns::JsonArrayRuns(qsizetype runBytes) : runBytes_(runBytes) {}

char* JsonArrayRuns::room(qsizetype size) {
    // The bytes before the current run are no longer needed; drop them once they are the
    // larger part, so the text held stays about a run and a piece long.
    // Moved down within the buffer, not removed: QByteArray::remove(0, n) leaves the bytes
    // before the text unused, and the next resize then takes a fresh block of pages.
    if (runStart_ > 0 && runStart_ >= text_.size() - runStart_) {
        const qsizetype kept = text_.size() - runStart_;
        std::memmove(text_.data(), text_.constData() + runStart_, size_t(kept));
        text_.truncate(kept);
        scanned_ -= runStart_;
        bytewiseUntil_ = std::max<qsizetype>(0, bytewiseUntil_ - runStart_);
        runStart_ = 0;
    }
    held_ = text_.size();
    text_.resize(held_ + size);
    return text_.data() + held_;
}

void JsonArrayRuns::commit(qsizetype written, std::vector<QByteArrayView>& runs) {
    held_ += written;
    text_.resize(held_);
    scan(runs);
}

void JsonArrayRuns::scan(std::vector<QByteArrayView>& runs) {
    const char* text = text_.constData();
    const qsizetype size = text_.size();
    qsizetype at = scanned_;
    while (at < size && stage_ != Stage::Failed) {
        if (stage_ == Stage::BeforeArray) {
            const char c = text[at++];
            if (c == '[') {
                stage_ = Stage::InArray;
                runStart_ = at;
            } else if (!isSpace(c)) {
                stage_ = Stage::Failed;
            }
            continue;
        }
        if (stage_ == Stage::AfterArray) {
            if (!isSpace(text[at++])) stage_ = Stage::Failed;
            continue;
        }
        if (depth_ > 0) {
            at = skipInElement(text, at, size);
            if (depth_ == 0) continue;
        }
        if (inString_) {
            const qsizetype q = nextQuote(text, at, size);
            if (q == size) {
                at = size;
                break;
            }
            // Escaped when an odd number of backslashes stands before it; the string's opening
            // quote bounds the count.
            qsizetype slashes = 0;
            while (text[q - 1 - slashes] == '\\') ++slashes;
            at = q + 1;
            if (slashes % 2 == 0) inString_ = false;
            continue;
        }
        if (depth_ > 0) {
            // Inside an element only strings and nesting count; its commas are its own.
            while (at < size && !kNesting[quint8(text[at])]) ++at;
            if (at == size) break;
            const char c = text[at++];
            if (c == '"') {
                inString_ = true;
            } else if (c == '{' || c == '[') {
                ++depth_;
            } else {
                --depth_;
            }
            continue;
        }
        const char c = text[at];
        switch (c) {
            case '"':
                inString_ = true;
                elementSeen_ = true;
                break;
            case '{':
            case '[':
                ++depth_;
                elementSeen_ = true;
                break;
            case '}':
            case ']':
                if (depth_ > 0) {
                    --depth_;
                    break;
                }
                // The outer array closes: after a comma an element must have come.
                if (c == '}' || (!elementSeen_ && commaSeen_)) {
                    stage_ = Stage::Failed;
                    break;
                }
                if (elementSeen_) cut(at, runs);
                stage_ = Stage::AfterArray;
                break;
            case ',':
                if (depth_ > 0) break;
                if (!elementSeen_) {
                    stage_ = Stage::Failed;
                    break;
                }
                elementSeen_ = false;
                commaSeen_ = true;
                if (at - runStart_ >= runBytes_) {
                    cut(at, runs);
                    runStart_ = at + 1;
                }
                break;
            default:
                if (!isSpace(c)) elementSeen_ = true;
        }
        ++at;
    }
    scanned_ = at;
}

void JsonArrayRuns::cut(qsizetype end, std::vector<QByteArrayView>& runs) {
    runs.emplace_back(text_.constData() + runStart_, end - runStart_);
}

bool JsonArrayRuns::finish() const {
    return stage_ == Stage::AfterArray;
}
