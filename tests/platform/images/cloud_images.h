#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

namespace kv::test {

// Images in a devcloud namespace of the test's own: uploaded through the object store's
// upload call by a dj account seeded for the purpose.
class CloudImages {
public:
    // Uses a fresh namespace of the running cloud; fails the test when there is none.
    CloudImages();

    [[nodiscard]] const QUrl& base() const { return base_; }
    // The public URL of `key` (whether or not it exists).
    [[nodiscard]] QUrl urlOf(const QString& key) const;

    // Uploads `bytes` under `key`; answers the public URL.
    QCoro::Task<QUrl> upload(QString key, QByteArray bytes, QString contentType);
    QCoro::Task<QUrl> uploadImage(QString key, QImage image);
    // How many GET requests devcloud served for `key`.
    QCoro::Task<int> requestCount(QString key);
    // Arms a devcloud fault (see tools/README.md) in this namespace.
    QCoro::Task<> addFault(QJsonObject fault);
    // The object paths of the GET requests served, in arrival order.
    QCoro::Task<QStringList> requestedPaths(QString prefix);

    // A PNG of `size` filled with `color`.
    [[nodiscard]] static QByteArray png(const QSize& size, const QColor& color);

private:
    QCoro::Task<QJsonObject> call(QString method, QUrl url, QByteArray body,
                                  QList<std::pair<QByteArray, QByteArray>> headers);
    QCoro::Task<> ensureUploader();

    QNetworkAccessManager network_;
    QUrl base_;
    QString idToken_;
};

}  // namespace kv::test
