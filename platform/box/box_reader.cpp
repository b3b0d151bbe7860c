/*
 * Decodes keys, typed values and records from box bytes, in one of two modes. A decoding reader
 * returns values that own their memory and tries to reuse texts it already has: the entry's key,
 * the thread's shared table, then the known long texts. A checking reader walks the same bytes to
 * find errors, hands out texts and byte arrays that borrow memory, and notes where the fields of a
 * record start. RecordFields later decodes such a field on first use and caches it. Nested values
 * hold a Depth guard, which bounds the recursion.
 */
#include "platform/box/box_reader.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/box/box_format.h"
#include "platform/box/shared_texts.h"

namespace kv {
namespace {

// Whether ASCII `bytes` spell `text`.
bool spells(QByteArrayView bytes, const QString& text) {
    // Comparing unit by byte is enough because the bytes are ASCII: a non-ASCII unit in the text
    // is above 0x7F and matches none of them.
    if (bytes.size() != text.size()) return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (units[i] != static_cast<unsigned char>(bytes[i])) return false;
    }
    return true;
}

// The UTF-16 of the texts a checking reader hands out, in blocks reused from one checked
// value to the next on each thread.
class TextScratch {
public:
    // The characters live in separately allocated arrays, so growing the vectors never moves a
    // text handed out earlier. With 16,000 units used, a request for 500 does not fit in 16,384
    // and starts the next block; the 384 units left over stay unused until reset().
    QChar* take(qsizetype size) {
        if (size > kBlock) return oversized_.emplace_back(std::make_unique<QChar[]>(size)).get();
        if (used_ + size > kBlock) {
            ++block_;
            used_ = 0;
        }
        if (block_ == blocks_.size()) blocks_.push_back(std::make_unique<QChar[]>(kBlock));
        QChar* at = blocks_[block_].get() + used_;
        used_ += size;
        return at;
    }
    // Keeps the ordinary blocks for reuse and frees the oversized ones. Texts taken before this
    // call must no longer be read, since their memory is freed or will be overwritten.
    void reset() {
        block_ = 0;
        used_ = 0;
        oversized_.clear();
    }

private:
    static constexpr qsizetype kBlock = 16384;
    std::vector<std::unique_ptr<QChar[]>> blocks_;
    size_t block_ = 0;
    qsizetype used_ = 0;
    std::vector<std::unique_ptr<QChar[]>> oversized_;
};

// Shared by the checking readers of a thread, so a borrowed text lasts only until the next reset
// there, whichever reader causes it.
thread_local TextScratch scratch;
// The innermost live SharedTexts of this thread, or null when there is none; the static lookups go
// through it.
thread_local box::SharedTexts* sharedTexts = nullptr;

// Stateless makes a sequence cut off at the end an error at once, instead of a remainder kept for
// a following chunk.
constexpr auto kDecoderFlags =
    QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

}  // namespace

namespace box {

// Scopes nest by remembering the table they replace, so they must end in reverse order and on the
// thread that began them.
SharedTexts::SharedTexts() : previous_(sharedTexts) {
    sharedTexts = this;
}

SharedTexts::~SharedTexts() {
    sharedTexts = previous_;
}

// A null result means that nothing was looked up, because no scope is active or the text is too
// long, and the caller has to build the text itself. The index operator inserts a null entry for a
// new text, which is filled in place, so a miss hashes the bytes once.
QString SharedTexts::lookup(QByteArrayView ascii) {
    if (!sharedTexts || ascii.size() > kMaxShared) return {};
    QString& text = sharedTexts->texts_[ascii];
    if (text.isNull()) text = QString::fromLatin1(ascii);
    return text;
}

// Returns the stored list when an equal one was seen before, so that equal lists share one array.
// The first of its kind is stored and returned as it is.
QStringList SharedTexts::lookup(QStringList list) {
    if (!sharedTexts) return list;
    const auto found = sharedTexts->lists_.constFind(list);
    if (found != sharedTexts->lists_.constEnd()) return *found;
    sharedTexts->lists_.insert(list);
    return list;
}

// Shorter texts are left out because textOf() asks here only for texts longer than kMaxShared.
void KnownTexts::add(const QString& text) {
    if (text.size() > SharedTexts::kMaxShared) texts_.insert(text);
}

// Runs the collecting callback once, on first need. The acquire load pairs with the release store,
// so a thread that sees the flag set also sees the filled texts_ and reads it without the lock.
// The second test catches a thread that waited while another collected. If the callback throws,
// the flag stays false and the next call tries again. The callback must not call find(), which
// would come back here.
void KnownTexts::collect() const {
    if (collected_.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(collecting_);
    if (collected_.load(std::memory_order_relaxed)) return;
    if (collect_) collect_(const_cast<KnownTexts&>(*this));
    collect_ = nullptr;  // and what it holds
    collected_.store(true, std::memory_order_release);
}

// Null means unknown. A hit returns a copy that shares the stored text's characters.
QString KnownTexts::find(const QString& text) const {
    collect();
    const auto found = texts_.constFind(text);
    return found == texts_.constEnd() ? QString() : *found;
}

KeyTexts::~KeyTexts() {
    release();
}

// Gives up this object's own reference only. The block is freed here if no text uses it any more;
// otherwise the last text to go frees it.
void KeyTexts::release() {
    if (block_ && !block_->deref()) QTypedArrayData<char16_t>::deallocate(block_);
    block_ = nullptr;
    left_ = 0;
}

// Cuts texts one after another from a shared block, which saves an allocation per key. A text of 5
// bytes uses 6 units with its null. When the rest of the block is too short, it is dropped and a
// new one begun, made larger than kBlockUnits if the text needs it. The input must be ASCII, as
// bytes are widened one to one.
QString KeyTexts::take(QByteArrayView ascii) {
    const qsizetype size = ascii.size();
    if (size == 0) return QString::fromLatin1(ascii);
    if (size + 1 > left_) {  // each text keeps its terminating null
        release();
        const qsizetype units = std::max(kBlockUnits, size + 1);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(units);
        if (!header) throw std::bad_alloc();
        block_ = header;
        next_ = data;
        left_ = units;
    }
    char16_t* at = next_;
    for (qsizetype i = 0; i < size; ++i) at[i] = static_cast<unsigned char>(ascii[i]);
    at[size] = u'\0';
    next_ += size + 1;
    left_ -= size + 1;
    // Counts the new text's reference, because the DataPointer below adopts one without adding it.
    // The allocation's first reference stays with this object until release().
    block_->ref();
    return QString(QString::DataPointer(block_, at, size));
}

// Moves several texts into one allocation of exactly the needed size: lengths 3, 0 and 5 take 4 +
// 6 = 10 units. Shared texts stay where they are, since copying them would add memory while the
// other holders keep the original.
void packTexts(std::initializer_list<QString*> texts) {
    qsizetype units = 0;
    int packed = 0;
    for (const QString* text : texts) {
        if (text->isEmpty() || !text->isDetached()) continue;
        units += text->size() + 1;  // each keeps its terminating null
        ++packed;
    }
    // A single text already has one block, so moving it would gain nothing.
    if (packed < 2) return;
    auto [header, block] = QTypedArrayData<char16_t>::allocate(units);
    if (!header) throw std::bad_alloc();
    char16_t* at = block;
    bool first = true;
    for (QString* text : texts) {
        // Must select the same texts as the counting loop, or the copies would overrun the block.
        if (text->isEmpty() || !text->isDetached()) continue;
        const qsizetype size = text->size();
        std::copy_n(reinterpret_cast<const char16_t*>(text->constData()), size, at);
        at[size] = u'\0';
        // Each text holds one reference to the block; the allocation gave the first.
        if (!first) header->ref();
        first = false;
        *text = QString(QString::DataPointer(header, at, size));
        at += size + 1;
    }
}

}  // namespace box

void BoxReader::tooDeep() {
    throw BoxError(QStringLiteral("Cannot read a value nested more than %1 levels deep.")
                       .arg(box::kMaxValueDepth));
}

void BoxReader::notEnoughBytes() {
    throw BoxError(QStringLiteral("Not enough bytes available."));
}

// Converts a stored binary64 to an integer by cutting off the fraction: 3.9 gives 3 and -3.9 gives
// -3. NaN becomes 0 and infinities become the limits.
qint64 BoxReader::integerOf(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is the first double beyond qint64; clamp before the cast, which would overflow.
    constexpr double kBound = 9223372036854775808.0;
    if (value >= kBound) return std::numeric_limits<qint64>::max();
    // Strictly less, because -2^63 is itself a valid qint64 and can be cast.
    if (value < -kBound) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// In check mode the result points into the thread's scratch memory, so whoever wants to keep it
// must make a deep copy; a plain QString copy still refers to the scratch.
QString BoxReader::readUtf8(qsizetype size) {
    const QByteArrayView bytes = readRaw(size);
    if (mode_ == Mode::decode || bytes.isEmpty()) return textOf(bytes);
    // The same text, over borrowed memory; ASCII is widened as it is checked.
    TextScratch& texts = scratch;
    QChar* out = texts.take(bytes.size());
    char16_t* wide = reinterpret_cast<char16_t*>(out);
    // Gathers the bits of all bytes, so one test after the loop tells whether any byte was 0x80 or
    // above.
    unsigned char high = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        high |= byte;
        wide[i] = byte;
    }
    if (high < 0x80) return QString::fromRawData(out, bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8, kDecoderFlags);
    // The widened units are wrong for multi-byte text, so it is decoded again into fresh space.
    // requiredSpace() is an upper bound; the real length comes from the end pointer.
    out = texts.take(decoder.requiredSpace(bytes.size()));
    QChar* end = decoder.appendToBuffer(out, bytes);
    if (decoder.hasError()) throw BoxError(QStringLiteral("Invalid UTF-8 text in box data."));
    return QString::fromRawData(out, end - out);
}

// Tries the cheapest reuse first: the entry's own key, then the short shared texts, then the known
// long ones. Non-ASCII text skips all three and is decoded anew. The result owns or shares its
// memory in both modes.
QString BoxReader::textOf(QByteArrayView bytes) const {
    // Strict: malformed or truncated sequences fail, and a leading BOM is kept as text.
    if (box::isAscii(bytes)) {
        if (!keyText_.isEmpty() && spells(bytes, keyText_)) return keyText_;
        QString shared = box::SharedTexts::lookup(bytes);
        if (!shared.isNull()) return shared;
        if (known_ && bytes.size() > box::SharedTexts::kMaxShared) return knownOrNew(bytes);
        return QString::fromLatin1(bytes);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, kDecoderFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw BoxError(QStringLiteral("Invalid UTF-8 text in box data."));
    return text;
}

// The product is formed in 64 bits, where it cannot wrap: the largest count times 8 is
// 34,359,738,360. minElementSize is the fewest bytes an element can take, so a count that passes
// may still run out of bytes later.
qsizetype BoxReader::readCount(qsizetype minElementSize) {
    const quint32 count = readUint32();
    // A count the remaining bytes cannot hold fails here, before any allocation.
    if (static_cast<quint64>(count) * static_cast<quint64>(minElementSize) >
        static_cast<quint64>(remaining())) {
        notEnoughBytes();
    }
    return static_cast<qsizetype>(count);
}

bool BoxReader::readKeyType() {
    const quint8 type = readByte();
    if (type == box::kIntKey) return false;
    if (type == box::kTextKey) return true;
    throw BoxError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

// Text keys go through textOf(), not readUtf8(), so they do not borrow scratch memory even in
// check mode.
BoxKey BoxReader::readKey() {
    if (!readKeyType()) return BoxKey(readUint32());
    const quint8 size = readByte();
    return BoxKey(textOf(readRaw(size)));
}

// Places ASCII texts in the caller's blocks and bypasses the reuse tables. Other texts get a
// string of their own.
BoxKey BoxReader::readKey(box::KeyTexts& texts) {
    if (!readKeyType()) return BoxKey(readUint32());
    const QByteArrayView bytes = readRaw(readByte());
    return BoxKey(box::isAscii(bytes) ? texts.take(bytes) : textOf(bytes));
}

// Moves past the key without decoding it, so malformed UTF-8 in a text key goes unnoticed here.
void BoxReader::skipKey() {
    const quint8 type = readByte();
    if (type == box::kIntKey) {
        skip(4);
    } else if (type == box::kTextKey) {
        skip(readByte());
    } else {
        throw BoxError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
    }
}

QString BoxReader::knownOrNew(QByteArrayView ascii) const {
    // Looked up through a view of the text widened on the stack: only a new text allocates.
    QVarLengthArray<char16_t, 256> wide(ascii.size());
    for (qsizetype i = 0; i < ascii.size(); ++i) wide[i] = static_cast<unsigned char>(ascii[i]);
    // The raw view refers to the local array and must not outlive this call. That holds because
    // find() returns its own stored text or null, not the argument.
    QString known = known_->find(
        QString::fromRawData(reinterpret_cast<const QChar*>(wide.data()), wide.size()));
    return known.isNull() ? QString::fromLatin1(ascii) : known;
}

// For a caller that already has the key: its text is remembered so that a value repeating it, such
// as an id field, shares the characters. The given key is not compared with the bytes, so it must
// be the one stored there.
void BoxReader::skipKey(const BoxKey& key) {
    skipKey();
    if (mode_ == Mode::decode && key.isText()) keyText_ = key.text();
}

// Enters one nesting level per value. Lists, maps and record fields come back through here, which
// is how their depth adds up.
QVariant BoxReader::readValue() {
    const Depth depth(*this);
    return readTypedValue();
}

// Starts a new checked value, which ends the life of texts borrowed from the previous one on this
// thread. Nested values go to checkTypedValue() directly, so they do not reset the scratch under
// their parent.
void BoxReader::checkValue() {
    if (mode_ == Mode::check) scratch.reset();
    const Depth depth(*this);
    checkTypedValue();
}

// Decodes into a throwaway buffer just to learn whether the bytes are valid; up to 256 units fit
// on the stack.
void BoxReader::checkNonAsciiUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, kDecoderFlags);
    QVarLengthArray<QChar, 256> out(decoder.requiredSpace(bytes.size()));
    (void)decoder.appendToBuffer(out.data(), bytes);
    if (decoder.hasError()) throw BoxError(QStringLiteral("Invalid UTF-8 text in box data."));
}

void BoxReader::checkTypedValue() {
    // Each case reads what readTypedValue reads, in the same order, so that it fails where
    // that fails and with the same error.
    using box::ValueType;
    // Null, Int, Double, Bool and Text have no case in the switch below, so they must be handled
    // here. On false the type byte has to be still unread, as it is read next.
    if (checkPlainValue()) return;
    const quint8 typeByte = readByte();
    switch (static_cast<ValueType>(typeByte)) {
        case ValueType::Bytes:
            skip(readUint32());
            return;
        case ValueType::IntList:
        case ValueType::DoubleList:
            // Any 8 bytes form a valid number, so the elements need no look: a count of 3 skips 24
            // bytes.
            skip(readCount(8) * 8);
            return;
        case ValueType::BoolList:
            skip(readCount(1));
            return;
        case ValueType::TextList:
            // At least 4 bytes per element, because even an empty text has its u32 length.
            for (qsizetype i = 0, count = readCount(4); i < count; ++i)
                checkUtf8(readRaw(readUint32()));
            return;
        case ValueType::List:
            for (qsizetype i = 0, count = readCount(1); i < count; ++i) {
                const Depth depth(*this);
                checkTypedValue();
            }
            return;
        case ValueType::Map:
            for (qsizetype i = 0, count = readCount(2); i < count; ++i) {
                for (int part = 0; part < 2; ++part) {  // key, then value
                    // Key and value each get their own guard, so both count as one level below the
                    // map and not one below the other.
                    const Depth depth(*this);
                    checkTypedValue();
                }
            }
            return;
        case ValueType::References: {
            const qsizetype count = readUint32();
            checkUtf8(readRaw(readByte()));
            for (qsizetype i = 0; i < count; ++i) {
                if (readKeyType()) {
                    checkUtf8(readRaw(readByte()));
                } else {
                    skip(4);
                }
            }
            return;
        }
        default:
            break;
    }
    // The types at 16, 17 and 18 have no case above either, so they are looked up among the
    // adapters like the registered ones from 32 up.
    if (const AdapterEntry* entry = adapters_.forTypeByte(typeByte)) {
        entry->adapter->check(*this);
        return;
    }
    throw BoxError(
        QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
            .arg(typeByte));
}

// The caller must already hold the Depth guard for this value. A new or changed case here needs
// the same change in checkTypedValue(), and in storedType() if the resulting type differs.
QVariant BoxReader::readTypedValue() {
    using box::ValueType;
    const quint8 typeByte = readByte();
    switch (static_cast<ValueType>(typeByte)) {
        case ValueType::Null:
            return {};
        case ValueType::Int:
            return QVariant::fromValue<qint64>(readIntegerDouble());
        case ValueType::Double:
            return readDouble();
        case ValueType::Bool:
            return readByte() != 0;
        case ValueType::Text:
            return readUtf8(readUint32());
        case ValueType::Bytes: {
            const QByteArrayView bytes = readRaw(readUint32());
            // Borrows the input bytes, so the array is valid only as long as they are.
            if (mode_ == Mode::check && !bytes.isEmpty())
                return QByteArray::fromRawData(bytes.data(), bytes.size());
            return bytes.toByteArray();
        }
        case ValueType::IntList: {
            const qsizetype count = readCount(8);
            QList<qint64> list;
            // Reserving is bounded by the input, since readCount() has compared the count with the
            // remaining bytes.
            list.reserve(count);
            for (qsizetype i = 0; i < count; ++i) list.append(readIntegerDouble());
            return QVariant::fromValue(list);
        }
        case ValueType::DoubleList: {
            const qsizetype count = readCount(8);
            QList<double> list;
            list.reserve(count);
            for (qsizetype i = 0; i < count; ++i) list.append(readDouble());
            return QVariant::fromValue(list);
        }
        case ValueType::BoolList: {
            const qsizetype count = readCount(1);
            QList<bool> list;
            list.reserve(count);
            for (qsizetype i = 0; i < count; ++i) list.append(readByte() != 0);
            return QVariant::fromValue(list);
        }
        case ValueType::TextList: {
            const qsizetype count = readCount(4);
            QStringList list;
            list.reserve(count);
            bool shortTexts = true;
            for (qsizetype i = 0; i < count; ++i) {
                list.append(readUtf8(readUint32()));
                shortTexts = shortTexts && list.back().size() <= box::SharedTexts::kMaxShared;
            }
            // Checking mode stays out of the table because its texts borrow scratch memory, which
            // a stored list would outlive. One text longer than kMaxShared also keeps the whole
            // list out.
            if (mode_ == Mode::decode && shortTexts)
                return box::SharedTexts::lookup(std::move(list));
            return list;
        }
        case ValueType::List: {
            const qsizetype count = readCount(1);
            QVariantList list;
            list.reserve(count);
            for (qsizetype i = 0; i < count; ++i) list.append(readValue());
            return list;
        }
        case ValueType::Map: {
            const qsizetype count = readCount(2);
            BoxMap map;
            for (qsizetype i = 0; i < count; ++i) {
                // Read in a statement of its own: as two arguments of one call, key and value
                // could be read in either order.
                QVariant key = readValue();
                map.insert(key, readValue());
            }
            return QVariant::fromValue(map);
        }
        case ValueType::References: {
            const qsizetype count = readUint32();
            BoxReferenceList references;
            references.boxName = readUtf8(readByte());
            for (qsizetype i = 0; i < count; ++i) references.keys.append(readKey());
            return QVariant::fromValue(references);
        }
        default:
            break;
    }
    if (const AdapterEntry* entry = adapters_.forTypeByte(typeByte)) {
        return entry->adapter->readVariant(*this);
    }
    throw BoxError(
        QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
            .arg(typeByte));
}

// Both modes treat a field's value as one level below the record. When checking, the fields are
// validated but left undecoded, and only their positions are kept.
RecordFields BoxReader::readRecord() {
    // One object built in place either way: the fields are too large to copy per record.
    RecordFields fields = mode_ == Mode::check ? RecordFields(data_, adapters_) : RecordFields();
    const quint8 count = readByte();
    if (mode_ == Mode::check) {
        fields.positions_.resize(count);
        fields.numbers_.resize(count);
        for (int i = 0; i < count; ++i) {
            const quint8 number = readByte();
            // Points at the value's type byte, after the field number. With the count at byte 0,
            // the first value is at 2; if it is a Double of 9 bytes, the next number is at 11 and
            // its value at 12.
            fields.positions_[i] = position_;
            fields.numbers_[i] = number;
            const Depth depth(*this);
            if (!checkPlainValue()) checkTypedValue();
        }
        fields.placeAll();
    } else {
        for (int i = 0; i < count; ++i) {
            const quint8 number = readByte();
            fields.set(number, readValue());
        }
    }
    return fields;
}

// An absent field yields a shared null value. A set adapters_ marks a record from a checking
// reader, whose fields are decoded on first request. This fills caches inside a const method, so
// threads sharing one object need a lock around it.
const QVariant& RecordFields::value(int number) const {
    static const QVariant kNull;
    const int at = slot(number);
    if (at < 0) return kNull;
    if (adapters_) {
        if (values_.isEmpty()) {
            values_.resize(positions_.size());
            decoded_.resize(positions_.size());
            std::fill(decoded_.begin(), decoded_.end(), false);
        }
        // A separate flag is needed because a decoded field may itself be null.
        if (!decoded_[at]) {
            // Decoded, not checked: a checking reader would check the nested records again
            // for each level that asks for a value.
            BoxReader reader(data_.sliced(positions_[at]), *adapters_);
            values_[at] = reader.readValue();
            decoded_[at] = true;
        }
    }
    return values_[at];
}

void RecordFields::placeAll() {
    // Slots are set once all fields are walked, the last duplicate of a number winning;
    // positions_ keeps the duplicates it replaced, which no slot names. The bits gather in
    // registers: or-ing them into memory one field after another stalled on each store.
    quint64 present[4] = {0, 0, 0, 0};
    quint64 low = 0, second = 0, third = 0, high = 0;
    for (qsizetype i = 0; i < numbers_.size(); ++i) {
        const quint8 number = numbers_[i];
        // Number 130 falls in word 2, bit 2: 130 >> 6 is 2 and 130 & 63 is 2.
        const quint64 bit = quint64(1) << (number & 63);
        const int word = number >> 6;
        low |= word == 0 ? bit : 0;
        second |= word == 1 ? bit : 0;
        third |= word == 2 ? bit : 0;
        high |= word == 3 ? bit : 0;
        slots_[number] = static_cast<quint8>(i);
    }
    present[0] = low;
    present[1] = second;
    present[2] = third;
    present[3] = high;
    std::copy_n(present, 4, present_.begin());
}

// Decoded records overwrite duplicates, so their value count is right as it stands. Checked ones
// keep duplicate positions, so the presence bits are counted: fields 1, 2, 1 give 2.
int RecordFields::count() const {
    if (!adapters_) return static_cast<int>(values_.size());
    int distinct = 0;
    for (const quint64 word : present_) distinct += std::popcount(word);
    return distinct;
}

// Tells from the type byte alone which type decoding would give, without reading the value. Null,
// lists and maps yield an invalid type. Requires a record from a checking reader, because
// adapters_ is dereferenced for adapter types.
QMetaType RecordFields::storedType(quint8 typeByte) const {
    using box::ValueType;
    switch (static_cast<ValueType>(typeByte)) {
        case ValueType::Int:
            return QMetaType::fromType<qint64>();
        case ValueType::Double:
            return QMetaType::fromType<double>();
        case ValueType::Bool:
            return QMetaType::fromType<bool>();
        case ValueType::Text:
            return QMetaType::fromType<QString>();
        case ValueType::Bytes:
            return QMetaType::fromType<QByteArray>();
        case ValueType::IntList:
            return QMetaType::fromType<QList<qint64>>();
        case ValueType::DoubleList:
            return QMetaType::fromType<QList<double>>();
        case ValueType::BoolList:
            return QMetaType::fromType<QList<bool>>();
        case ValueType::TextList:
            return QMetaType::fromType<QStringList>();
        case ValueType::References:
            return QMetaType::fromType<BoxReferenceList>();
        case ValueType::Null:
        case ValueType::List:
        case ValueType::Map:
            return {};
        default:
            break;
    }
    const AdapterEntry* entry = adapters_->forTypeByte(typeByte);
    return entry ? entry->adapter->valueType() : QMetaType();
}

// Ignores numbers that do not fit the u8 of the format. A repeated number replaces the earlier
// value in its slot, so at most 256 values exist and a slot index always fits in quint8.
void RecordFields::set(int number, QVariant value) {
    if (number < 0 || number > 255) return;
    if (has(number)) {
        values_[slots_[number]] = std::move(value);
        return;
    }
    present_[number >> 6] |= quint64(1) << (number & 63);
    // Taken before the append, when the size is still the index the new value will get.
    slots_[number] = static_cast<quint8>(values_.size());
    values_.append(std::move(value));
}

BoxError RecordFields::missing(int number, QMetaType expected) {
    return BoxError(QStringLiteral("Box record field %1 is missing or null; expected a %2.")
                        .arg(number)
                        .arg(QString::fromLatin1(expected.name())));
}

// The two names are filled in by one arg() call, so a percent sign in the first cannot be taken
// for a placeholder of the second.
BoxError RecordFields::wrongType(int number, const QVariant& found, QMetaType expected) {
    return BoxError(QStringLiteral("Box record field %1 is a %2; expected a %3.")
                        .arg(number)
                        .arg(boxTypeName(found), QString::fromLatin1(expected.name())));
}

}  // namespace kv
