#pragma once

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/images/image_store_config.h"

namespace kv {

class ImageStore;

// The image download cache: a folder with one sub-folder per named store, one network
// manager and a clock. Stores are made on first use and live as long as the cache. The
// process's cache (instance()) lives until the application object is destroyed.
class ImageCache : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit ImageCache(QString folder, QObject* parent = nullptr);
    ~ImageCache() override;

    static ImageCache& instance();
    // "<cache location>/images" unless set (before the first instance() call).
    [[nodiscard]] static QString defaultFolder();
    static void setDefaultFolder(const QString& folder);

    // The store used when a caller names none.
    [[nodiscard]] static ImageStoreConfig defaultStoreConfig();

    // The store of `config.key`, made now on first use. A later call with the same key and
    // other settings gets the first store (logged).
    ImageStore& store(const ImageStoreConfig& config);
    ImageStore& defaultStore() { return store(defaultStoreConfig()); }

    [[nodiscard]] const QString& folder() const { return folder_; }
    [[nodiscard]] QNetworkAccessManager& network() { return network_; }

    // The time stale periods and last uses are measured with; tests inject their own.
    [[nodiscard]] QDateTime now() const {
        return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    }
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    QString folder_;
    QNetworkAccessManager network_;
    Clock clock_;
    std::map<QString, std::unique_ptr<ImageStore>> stores_;
};

}  // namespace kv
