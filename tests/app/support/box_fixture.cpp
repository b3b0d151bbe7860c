/*
 * Runs a real store on temporary files and lets a test go beneath it to the raw frames. A frame
 * here is a four-byte little-endian length, a key, a value and a four-byte CRC, and the length
 * counts the whole frame, itself and the CRC included.
 */
#include "tests/app/support/box_fixture.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "app/core/init/app_init.h"
#include "platform/box/box_format.h"
#include "platform/box/crc32.h"

namespace kv::test {

BoxFixture::BoxFixture() {
    EXPECT_TRUE(dir_.isValid());
    reopen();
}

BoxFixture::~BoxFixture() {
    if (store_) store_->closeAll();
}

void BoxFixture::reopen() {
    // The old store lets go of its files before a new one opens them. On the constructor's call
    // there is none yet.
    if (store_) store_->closeAll();
    store_.reset();
    store_ = std::make_unique<BoxStore>();
    store_->init(dir_.path());
    AppInit::registerAdapters(*store_);
}

QString BoxFixture::boxFilePath(const QString& name) const {
    return QDir(dir_.path()).filePath(name.toLower() + QLatin1StringView(box::kBoxExtension));
}

QByteArray BoxFixture::boxFileBytes(const QString& name) const {
    QFile file(boxFilePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray BoxFixture::firstFrameValue(const QString& name) const {
    const QByteArray bytes = boxFileBytes(name);
    // Ten bytes are the least a text-key frame can have: 4 of length, 2 of key header, 4 of CRC.
    if (bytes.size() < 10) return {};
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
    // Text keys only: 1, byte count, bytes.
    const int keySize = 2 + static_cast<quint8>(bytes.at(5));
    // With key "m1" keySize is 4, so a frame of length 20 has its value at offset 8, 20 - 8 - 4 =
    // 8 bytes long.
    return bytes.mid(4 + keySize, static_cast<qsizetype>(length) - 8 - keySize);
}

void BoxFixture::appendRawFrame(const QString& name, const QString& key,
                                const std::function<void(BoxWriter&)>& writeValue) {
    // Four bytes hold the place of the length, which is known only once the value is written.
    QByteArray frame(4, '\0');
    BoxWriter writer(frame, *store_->adapters()->snapshot());
    writer.writeKey(key);
    writeValue(writer);
    // The 4 added is the CRC still to come. The length must be filled in before the checksum,
    // which covers it.
    qToLittleEndian<quint32>(static_cast<quint32>(frame.size() + 4), frame.data());
    const quint32 crc = box::crc32(frame);
    char tail[4];
    qToLittleEndian<quint32>(crc, tail);
    frame.append(tail, 4);

    QFile file(boxFilePath(name));
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(file.write(frame), frame.size());
}

}  // namespace kv::test
