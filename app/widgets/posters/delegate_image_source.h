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
#include <QTimer>
#include <optional>

class QAbstractItemView;

namespace kv {
class ImageStore;
}

// Images for the cells of one item view, fetched through a named image store and decoded at
// the size they are drawn at. A delegate asks for a cell's image while painting; the first
// ask starts the fetch and answers `loading`, and when the image arrives every cell that
// asked for it is repainted. A URL that cannot be fetched answers `failed` with the error
// image. A download still waiting in the store's queue is given up once none of the cells
// that asked for it is on screen (scrolled away, or gone with a new list), so that a fast
// scroll queues only what it stops on; such a cell asks again when it comes back. The
// decoded images are kept within a budget of three viewports' worth of pixels (two once the
// view has been hidden for a second), the least recently painted going first: a scroll through tens
// of thousands of cards holds a few screens of images, and a card that comes back is read again
// from the store's disk cache. Lives as long as its view (its parent); UI thread only.
class DelegateImageSource : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, shown, failed };
    // The rounded look a view's cells paint their posters in: the image covering the box,
    // placed by `alignment`, under corners of `radius`.
    struct Shape {
        qreal radius = 0;
        Qt::Alignment alignment = Qt::AlignCenter;
        bool operator==(const Shape&) const = default;
    };
    struct Image {
        Status status = Status::loading;
        QPixmap pixmap;     // the fitted image when shown, the error image when failed
        QColor backdrop{};  // around a failed card's error image: the colour of its edge
        // Set when a shown pixmap is already the box in this shape (see setShape()).
        std::optional<Shape> shape;
    };

    DelegateImageSource(kv::ImageStore& store, QAbstractItemView* view,
                        QString errorImage = QStringLiteral("assets/images/broken-image.webp"));
    ~DelegateImageSource() override;

    // The image of `url` covering `box` (cropped by the painter), for the cell `index`.
    [[nodiscard]] Image image(const QString& url, const QSizeF& box, const QModelIndex& index);

    // Shown images are finished in `shape` on the decoding thread, for a view whose cells all
    // paint them so: painting one is then a copy, and no second, rounded copy is kept.
    void setShape(std::optional<Shape> shape) { shape_ = shape; }

    // The status of `url`'s image at whatever size it was asked for; nullopt when never asked.
    [[nodiscard]] std::optional<Status> statusOf(const QString& url) const;

    // How many images are held (loading or kept), and how many of them are still on their way.
    [[nodiscard]] int requested() const { return static_cast<int>(entries_.size()); }
    [[nodiscard]] int pending() const { return pending_; }
    // The bytes of the decoded images kept, and what they may take while the view shows.
    [[nodiscard]] qint64 keptBytes() const { return keptBytes_; }
    [[nodiscard]] qint64 budgetBytes() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void imageReady(const QString& url);

private:
    struct Entry {
        Image image;
        QList<QPersistentModelIndex> waiters;
        // Which load fills the entry: a load of an entry that was given up and asked for
        // again finds another ticket and leaves it alone.
        quint64 ticket = 0;
        // Waiting on the store for its file: only then can giving it up cancel a download.
        bool fetching = false;
        quint64 lastUse = 0;  // the source's clock when a cell last asked for it
        qint64 bytes = 0;     // of the image, once loaded
    };
    using Entries = QHash<QString, Entry>;

    QCoro::Task<> load(QString key, quint64 ticket, QString url, QSizeF box, qreal dpr);
    // Starts the loads asked for while painting, once the frame is done.
    void startQueued();
    [[nodiscard]] bool isCurrent(const QString& key, quint64 ticket) const;
    void setFetching(const QString& key, quint64 ticket, bool fetching);
    void finish(const QString& key, quint64 ticket, Image image);
    void setPending(int pending);
    // Gives up the loading entries none of whose cells is on screen (soon, coalesced).
    void scheduleSweep();
    void sweep();
    // Drops the least recently asked loaded images until those kept fit in `bytes`.
    void trimTo(qint64 bytes);
    Entries::iterator erase(Entries::iterator it);

    QPointer<kv::ImageStore> store_;
    QPointer<QAbstractItemView> view_;
    QString errorImage_;
    Entries entries_;  // by "<url>|<width>x<height>"
    // The keys of entries_ each URL has, so that a new size finds the URL's others without
    // a walk through every entry.
    QHash<QString, QStringList> keysOfUrl_;
    int pending_ = 0;
    qint64 keptBytes_ = 0;
    // The bytes of the view's viewport at its pixel ratio, as of the last image that arrived;
    // kept, because a view being destroyed announces its hide to a half-destroyed widget.
    qint64 viewportBytes_ = 0;
    QObject* watched_ = nullptr;
    quint64 clock_ = 0;
    quint64 nextTicket_ = 1;
    QTimer sweep_;
    QTimer hiddenTrim_;
    std::optional<Shape> shape_;
    struct Queued {
        QString key;
        quint64 ticket = 0;
        QString url;
        QSizeF box;
        qreal dpr = 1;
    };
    QList<Queued> queued_;
};
