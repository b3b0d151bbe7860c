#include "app/services/json_array_runs.h"

#include <QtEndian>
#include <array>
#include <bit>
#include <cstring>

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

}  // namespace

JsonArrayRuns::JsonArrayRuns(qsizetype runBytes) : runBytes_(runBytes) {}

char* JsonArrayRuns::room(qsizetype size) {
    // The bytes before the current run are no longer needed; drop them once they are the
    // larger part, so the text held stays about a run and a piece long.
    if (runStart_ > 0 && runStart_ >= text_.size() - runStart_) {
        text_.remove(0, runStart_);
        scanned_ -= runStart_;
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
