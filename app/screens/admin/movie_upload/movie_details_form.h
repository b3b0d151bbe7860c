#pragma once

// The movie's details: title (with the duplicate check's spinner, mark and error), DJ name
// with the suggested DJs, genres, content rating and quality. The screen reads the two text
// fields and passes every other value in with setState(); the form reports each change
// through its callbacks and then calls `changed`.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/models/posters/poster_enums.h"

class QLabel;
namespace kv {
class FilterChip;
class IconView;
class ProgressRing;
class TextField;
}  // namespace kv

class MovieDetailsForm : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(QStringList genres)> genres;
        std::function<void(ContentRating rating)> contentRating;
        std::function<void(VideoQuality quality)> quality;
        std::function<void()> changed;
    };

    static const QStringList kSuggestedDjs;
    static const QStringList kGenres;

    explicit MovieDetailsForm(Callbacks callbacks, QWidget* parent = nullptr);

    void setState(const QStringList& genres, ContentRating rating, VideoQuality quality,
                  const QString& titleError, bool checkingTitle);

    [[nodiscard]] kv::TextField* titleField() const { return title_; }
    [[nodiscard]] kv::TextField* djField() const { return dj_; }
    [[nodiscard]] kv::FilterChip* djChip(const QString& name) const;
    [[nodiscard]] kv::FilterChip* genreChip(const QString& name) const;
    [[nodiscard]] kv::FilterChip* ratingChip(ContentRating rating) const;
    [[nodiscard]] kv::FilterChip* qualityChip(VideoQuality quality) const;
    [[nodiscard]] bool isCheckingShown() const;
    [[nodiscard]] bool isCheckShown() const;

private:
    void syncDjChips();
    void syncMarks();

    Callbacks callbacks_;
    QStringList genres_;
    ContentRating rating_ = ContentRating::pg;
    VideoQuality quality_ = VideoQuality::hd_720p;
    QString titleError_;
    bool checking_ = false;
    kv::TextField* title_;
    kv::TextField* dj_;
    kv::ProgressRing* spinner_;
    kv::IconView* check_;
    QList<kv::FilterChip*> djChips_;
    QList<kv::FilterChip*> genreChips_;
    QList<kv::FilterChip*> ratingChips_;
    QList<kv::FilterChip*> qualityChips_;
};
