#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace kv::box {

// While one lives on a thread, the decoding readers of that thread hand out one shared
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

private:
    QHash<QByteArrayView, QString> texts_;
    SharedTexts* previous_;
};

}  // namespace kv::box
