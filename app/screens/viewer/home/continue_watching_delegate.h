#pragma once

#include "app/models/ui/media_view_model.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;

// A continue-watching card, 240 by 120: an 80-wide thumbnail with a play icon and the watch
// progress along its bottom, and beside it the title (two lines), the DJ names (one line)
// and "<p>% watched".
class ContinueWatchingDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 240;
    static constexpr int kCardHeight = 120;
    static constexpr int kThumbWidth = 80;

    ContinueWatchingDelegate(const kv::ValueListModel<MediaViewModel>& model,
                             DelegateImageSource& images, QObject* parent = nullptr);

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    const kv::ValueListModel<MediaViewModel>& model_;
    DelegateImageSource& images_;
};
