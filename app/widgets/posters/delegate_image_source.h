#pragma once

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <optional>

class QAbstractItemView;

namespace kv {
class ImageStore;
}

// Images for the cells of one item view, fetched through a named image store and decoded at
// the size they are drawn at. A delegate asks for a cell's image while painting; the first
// ask starts the fetch and answers `loading`, and when the image arrives every cell that
// asked for it is repainted. A URL that cannot be fetched answers `failed` with the error
// image. Lives as long as its view (its parent); UI thread only.
class DelegateImageSource : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, shown, failed };
    struct Image {
        Status status = Status::loading;
        QPixmap pixmap;     // the fitted image when shown, the error image when failed
        QColor backdrop{};  // around a failed card's error image: the colour of its edge
    };

    DelegateImageSource(kv::ImageStore& store, QAbstractItemView* view,
                        QString errorImage = QStringLiteral("assets/images/broken-image.webp"));
    ~DelegateImageSource() override;

    // The image of `url` covering `box` (cropped by the painter), for the cell `index`.
    [[nodiscard]] Image image(const QString& url, QSize box, const QModelIndex& index);

    // The status of `url`'s image at whatever size it was asked for; nullopt when never asked.
    [[nodiscard]] std::optional<Status> statusOf(const QString& url) const;

    // How many images were asked for, and how many of them are still on their way.
    [[nodiscard]] int requested() const { return static_cast<int>(entries_.size()); }
    [[nodiscard]] int pending() const { return pending_; }

signals:
    void imageReady(const QString& url);

private:
    struct Entry {
        Image image;
        QList<QPersistentModelIndex> waiters;
    };

    QCoro::Task<> load(QString key, QString url, QSize box, qreal dpr);
    void finish(const QString& key, Image image);
    void setPending(int pending);

    QPointer<kv::ImageStore> store_;
    QPointer<QAbstractItemView> view_;
    QString errorImage_;
    QHash<QString, Entry> entries_;
    int pending_ = 0;
};
