#pragma once

// The Details tab: the poster and trailer boxes, the title and DJ name fields, the suggested
// DJ chips, and the genre, rating and quality chips. It shows the values the screen passes
// in and reports every change through the screen's callbacks.

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

#include "app/screens/admin/series_upload/series_upload_rules.h"

class PosterCover;

namespace kv {
class FilterChip;
class TextField;
}  // namespace kv

namespace series_upload {

struct DetailsCallbacks {
    std::function<void()> pickPoster;
    std::function<void()> pickClip;
    std::function<void(const QStringList&)> genresChanged;
    std::function<void(ContentRating)> ratingChanged;
    std::function<void(VideoQuality)> qualityChanged;
    // The title or DJ text as it now reads (typed, or set by a DJ chip).
    std::function<void(const QString&)> titleChanged;
    std::function<void(const QString&)> djNameChanged;
    std::function<void()> changed;
};

// A 200-pixel-high box that shows a chosen image covering it, or a sign and "Tap to select".
// The image is decoded off the UI thread at the box's size and scaled once per size.
class MediaBox : public QAbstractButton {
public:
    MediaBox(QString icon, QWidget* parent = nullptr);
    void setFile(const QString& path);
    [[nodiscard]] QString file() const;
    QSize sizeHint() const override { return {160, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    PosterCover* cover_;
};

class SeriesDetailsForm : public QWidget {
public:
    SeriesDetailsForm(QStringList suggestedDjs, DetailsCallbacks callbacks,
                      QWidget* parent = nullptr);

    // Shows `values`; the fields' texts change only where they differ.
    void setValues(const SeriesFormValues& values);

    [[nodiscard]] kv::TextField* titleField() const { return title_; }
    [[nodiscard]] kv::TextField* djField() const { return dj_; }
    [[nodiscard]] MediaBox* posterBox() const { return poster_; }
    [[nodiscard]] MediaBox* clipBox() const { return clip_; }
    [[nodiscard]] const QList<kv::FilterChip*>& djChips() const { return djChips_; }
    [[nodiscard]] const QList<kv::FilterChip*>& genreChips() const { return genreChips_; }
    [[nodiscard]] const QList<kv::FilterChip*>& ratingChips() const { return ratingChips_; }
    [[nodiscard]] const QList<kv::FilterChip*>& qualityChips() const { return qualityChips_; }

private:
    QStringList djs_;
    DetailsCallbacks callbacks_;
    SeriesFormValues values_;
    MediaBox* poster_;
    MediaBox* clip_;
    kv::TextField* title_;
    kv::TextField* dj_;
    QList<kv::FilterChip*> djChips_;
    QList<kv::FilterChip*> genreChips_;
    QList<kv::FilterChip*> ratingChips_;
    QList<kv::FilterChip*> qualityChips_;
    bool showing_ = false;
};

}  // namespace series_upload
