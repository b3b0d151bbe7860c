/*
 * Declares a home row that owns its item model and hands taps to a callback. New views go through
 * setViews(), which updates the cards in place and shows or hides the row.
 */
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/models/ui/media_view_model.h"
#include "toolkit/ui/lists/value_list_model.h"

class ContinueWatchingDelegate;
class DelegateImageSource;
class SectionHeader;

namespace kv {
class CardStrip;
}

// "Continue Watching": one fixed-size card per unfinished title, no "See All". With no rows
// the widget is hidden.
class ContinueWatchingWidget : public QWidget {
    Q_OBJECT
public:
    using ViewTap = std::function<void(const MediaViewModel&)>;

    ContinueWatchingWidget(QList<MediaViewModel> views, ViewTap onTap, QWidget* parent = nullptr);

    void setViews(QList<MediaViewModel> views);

    [[nodiscard]] const QList<MediaViewModel>& views() const { return model_.items(); }
    [[nodiscard]] SectionHeader* header() const { return header_; }
    [[nodiscard]] kv::CardStrip* strip() const { return strip_; }
    [[nodiscard]] DelegateImageSource* images() const { return images_; }

private:
    ViewTap onTap_;
    // Must stay above delegate_: members are initialised in declaration order, and the delegate is
    // built with a reference to this model and to *images_, which itself needs strip_.
    kv::ValueListModel<MediaViewModel> model_;
    SectionHeader* header_;
    kv::CardStrip* strip_;
    DelegateImageSource* images_;
    ContinueWatchingDelegate* delegate_;
};
