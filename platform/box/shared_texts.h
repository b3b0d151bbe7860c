#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>

namespace kv::box {

// While one lives on a thread, the box readers of that thread hand out one shared
// QString for equal short ASCII texts (genres, names, durations repeat across tens of
// thousands of records): fewer allocations and far less heap for the records kept. The
// bytes the texts were read from must outlive it.
class SharedTexts {
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;

    // Texts longer than this are rarely repeated (ids, addresses) and are not shared.
    static constexpr qsizetype kMaxShared = 16;

    // The shared text of `ascii` when one is installed on this thread and it is short;
    // a null QString otherwise.
    [[nodiscard]] static QString lookup(QByteArrayView ascii);
    // The shared list equal to `list` when one is installed on this thread; `list` itself
    // otherwise. For lists of shared texts (genres, names), which repeat as often.
    [[nodiscard]] static QStringList lookup(QStringList list);

private:
    QHash<QByteArrayView, QString> texts_;
    QSet<QStringList> lists_;
    SharedTexts* previous_;
};

// Texts that a read hands out for the equal texts it decodes, instead of new ones: those of
// records kept elsewhere that the box's records repeat (the movies a collection lists). The
// texts are collected when first needed, on whichever thread; from then on they are only
// read, from any number of threads.
class KnownTexts {
public:
    using Collect = std::function<void(KnownTexts&)>;
    // `collect` adds the texts.
    explicit KnownTexts(Collect collect) : collect_(std::move(collect)) {}
    KnownTexts(const KnownTexts&) = delete;
    KnownTexts& operator=(const KnownTexts&) = delete;

    // For `collect`. Texts up to SharedTexts::kMaxShared are shared within a read anyway and
    // are not kept.
    void add(const QString& text);
    // Collects the texts now, unless that has been done; a read does it otherwise.
    void collect() const;
    // The known text equal to `text`; a null QString when there is none.
    [[nodiscard]] QString find(const QString& text) const;

private:
    mutable std::mutex collecting_;
    mutable std::atomic<bool> collected_ = false;
    mutable Collect collect_;
    mutable QSet<QString> texts_;
};

// Hands out texts from blocks of memory that hundreds of them share, each still a QString of
// its own: the keys of a box are read at its open with one allocation for a few hundred of
// them, not one each. A block lives for as long as any text of it does, and the texts are
// far smaller together than apart (an allocation of its own costs a text of a key's size
// twice its bytes). One per thread at a time.
class KeyTexts {
public:
    KeyTexts() = default;
    ~KeyTexts();
    KeyTexts(const KeyTexts&) = delete;
    KeyTexts& operator=(const KeyTexts&) = delete;

    // The text of `ascii`, which must be ASCII.
    [[nodiscard]] QString take(QByteArrayView ascii);

private:
    static constexpr qsizetype kBlockUnits = 4096;
    void release();

    QTypedArrayData<char16_t>* block_ = nullptr;  // holds one reference of its own
    char16_t* next_ = nullptr;
    qsizetype left_ = 0;
};

// Moves the given texts into one block of memory, each still a QString of its own (a change
// to one detaches it, as ever): a record read from a box then costs one allocation for its
// texts, not one each. Texts that are empty, or shared with anything else, stay as they are.
void packTexts(std::initializer_list<QString*> texts);

}  // namespace kv::box
