#pragma once

// The movie rows of a collection's details: one bordered row per movie, painted by a
// delegate (poster, name, duration and size, a badge, and a download-done mark read under
// the joined media id "<collection>:<movie>"). A click or Return on a row reports it; the
// list is as tall as its rows and never scrolls itself.
// Each row is the design's CollectionMovieCardWidget.

#include <QStyledItemDelegate>
#include <functional>

#include "app/models/posters/collection_movie.h"
#include "app/widgets/details/section_list_view.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;
namespace kv {
class ImageStore;
}

class CollectionMovieCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 141;  // the 125 high poster and its padding
    static constexpr int kGap = 10;
    using Downloaded = std::function<bool(const CollectionMovie&)>;

    CollectionMovieCardDelegate(const kv::ValueListModel<CollectionMovie>& model,
                                DelegateImageSource& images, Downloaded downloaded,
                                QObject* parent = nullptr);

    // "KSh <price>" for a movie whose status is exactly premium while the viewer has no
    // access to the collection (premium content is for subscribers and buyers), else
    // "Available".
    [[nodiscard]] static QString badge(const CollectionMovie& movie, bool access);
    void setAccess(bool access) { access_ = access; }
    [[nodiscard]] bool access() const { return access_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const kv::ValueListModel<CollectionMovie>& model_;
    DelegateImageSource& images_;
    Downloaded downloaded_;
    bool access_ = false;
};

class CollectionMovieList : public SectionListView {
    Q_OBJECT
public:
    using MovieTap = std::function<void(const CollectionMovie&)>;
    CollectionMovieList(kv::ImageStore& store, CollectionMovieCardDelegate::Downloaded downloaded,
                        MovieTap onTap, QWidget* parent = nullptr);

    // The rows, and whether the viewer may play the collection (for the badges).
    void setMovies(QList<CollectionMovie> movies, bool access);
    [[nodiscard]] const QList<CollectionMovie>& movies() const { return model_.items(); }
    void tap(int row) override;
    [[nodiscard]] DelegateImageSource* images() const { return images_; }
    // The badge text of row `row`, as painted.
    [[nodiscard]] QString badge(int row) const;

private:
    kv::ValueListModel<CollectionMovie> model_;
    DelegateImageSource* images_;
    CollectionMovieCardDelegate* delegate_;
    MovieTap onTap_;
};
