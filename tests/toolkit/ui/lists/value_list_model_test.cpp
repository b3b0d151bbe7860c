// The value list model's update in place: the rows that stay keep their place in a view (its
// current row and selection follow them, through the removals and insertions around them),
// whatever the new list holds.

#include "toolkit/ui/lists/value_list_model.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QSignalSpy>

namespace {

// A record whose key is its letter; the number tells an updated record from the old one.
struct Item {
    QChar key;
    int version = 0;
};

QList<Item> itemsOf(const QString& keys, int version) {
    QList<Item> out;
    for (const QChar key : keys) out.append({key, version});
    return out;
}

QString keysOf(const kv::ValueListModel<Item>& model) {
    QString out;
    for (const Item& item : model.items()) out += item.key;
    return out;
}

TEST(ValueListModel, AnUpdateKeepsTheRowsThatStayWithoutAReset) {
    struct Case {
        const char* from;
        const char* to;
        QChar current;  // the view's current row before and after, by key
    };
    const Case cases[] = {
        {"abcde", "abxcde", 'c'},  // inserted before it
        {"axybc", "abc", 'b'},     // removed before it
        {"axyb", "abzw", 'b'},     // removed before, inserted after
        {"abc", "cab", 'a'},       // moved round it
        {"aab", "aaab", 'b'},      // keys that repeat
        {"abc", "abc", 'c'},       // the same keys, new records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        kv::ValueListModel<Item> model;
        model.setItems(itemsOf(QString::fromLatin1(c.from), 1));
        QListView view;
        view.setModel(&model);
        const int before = int(QString::fromLatin1(c.from).indexOf(c.current));
        view.setCurrentIndex(model.index(before));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.updateItems(itemsOf(QString::fromLatin1(c.to), 2),
                          [](const Item& item) { return item.key; });

        EXPECT_EQ(keysOf(model), QString::fromLatin1(c.to));
        for (const Item& item : model.items()) EXPECT_EQ(item.version, 2) << item.key.toLatin1();
        EXPECT_EQ(resets.count(), 0);
        const QModelIndex current = view.currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(model.at(current.row()).key, c.current);
        EXPECT_TRUE(view.selectionModel()->isSelected(current));
    }
}

TEST(ValueListModel, AnUpdateFromOrToNothingInsertsOrRemovesEveryRow) {
    kv::ValueListModel<Item> model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const auto key = [](const Item& item) { return item.key; };
    model.updateItems(itemsOf(QStringLiteral("abc"), 1), key);
    EXPECT_EQ(keysOf(model), "abc");
    EXPECT_EQ(inserted.count(), 3);
    model.updateItems({}, key);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 3);
}

}  // namespace
