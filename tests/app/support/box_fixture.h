#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/box/box_store.h"
#include "platform/box/box_writer.h"

namespace kv::test {

// A box store over a private temporary folder with the app's adapters registered.
// reopen() closes every box and starts a new store on the same files, as a restart would.
class BoxFixture : public ::testing::Test {
protected:
    BoxFixture();
    ~BoxFixture() override;

    [[nodiscard]] BoxStore& store() { return *store_; }
    void reopen();
    [[nodiscard]] QString folder() const { return dir_.path(); }
    // The file of box `name` (lower-cased, as the store names it).
    [[nodiscard]] QString boxFilePath(const QString& name) const;
    [[nodiscard]] QByteArray boxFileBytes(const QString& name) const;

    // The value of the first frame of box `name`'s file: type byte, then payload.
    [[nodiscard]] QByteArray firstFrameValue(const QString& name) const;

    // Appends one well-formed frame under text `key` to box `name`'s file, its value made by
    // `writeValue` (type byte included). Used to store what the app's writers never would.
    void appendRawFrame(const QString& name, const QString& key,
                        const std::function<void(BoxWriter&)>& writeValue);

private:
    QTemporaryDir dir_;
    std::unique_ptr<BoxStore> store_;
};

}  // namespace kv::test
