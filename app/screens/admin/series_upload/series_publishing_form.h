#pragma once

// The Publish tab: the preview of what will be written, the publication status, the
// trending and popular switches, and the checklist. It shows the values the screen passes
// in and reports every choice through the screen's callbacks.

#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "app/models/posters/poster_enums.h"

class QLabel;
class QRadioButton;

namespace kv {
class ToggleSwitch;
}

namespace series_upload {

struct PublishingCallbacks {
    std::function<void(PosterStatus)> statusChanged;
    std::function<void(bool)> trendingChanged;
    std::function<void(bool)> popularChanged;
};

class SeriesPublishingForm : public QWidget {
public:
    explicit SeriesPublishingForm(PublishingCallbacks callbacks, QWidget* parent = nullptr);

    void setValues(PosterStatus status, bool trending, bool popular, const QVariantMap& preview);

    // The preview's value text of a row ("Title", "Series Price", ...).
    [[nodiscard]] QString previewValue(const QString& label) const;
    [[nodiscard]] QRadioButton* statusButton(PosterStatus status) const;
    [[nodiscard]] kv::ToggleSwitch* trendingSwitch() const { return trending_; }
    [[nodiscard]] kv::ToggleSwitch* popularSwitch() const { return popular_; }
    // The checklist's lines as shown: text and whether it is ticked.
    [[nodiscard]] QList<std::pair<QString, bool>> checklist() const;

private:
    PublishingCallbacks callbacks_;
    QList<std::pair<QString, QLabel*>> previewRows_;
    QList<QRadioButton*> statusButtons_;
    kv::ToggleSwitch* trending_;
    kv::ToggleSwitch* popular_;
    QList<std::pair<QLabel*, QLabel*>> checklistRows_;  // sign, text
    QList<bool> ticked_;
    bool showing_ = false;
};

}  // namespace series_upload
