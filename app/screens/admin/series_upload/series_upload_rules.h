#pragma once

// The series upload form's rules without widgets: the field validators, the completion
// figure, the preview and checklist of the Publish tab, the publish-time checks, the object
// keys and size texts, the records a publish writes, and the draft a save keeps.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "app/models/posters/episode.h"
#include "app/models/posters/poster_enums.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "app/screens/admin/series_upload/season_data.h"
#include "app/utils/upload_choices.h"
#include "app/utils/upload_file_texts.h"

namespace series_upload {

// The draft kind under which UploadDraftProvider keeps this form.
inline constexpr const char* kDraftKind = "series";

// Everything the screen holds, as the user left it (texts untrimmed).
struct SeriesFormValues : UploadChoices {
    QString title;
    QString djName;
    QString priceText = QStringLiteral("0");
    QString posterPath;  // empty: none chosen
    QString clipPath;
    QList<SeasonData> seasons;
    QMap<QString, QString> seasonPrices;  // season id -> price text
};

// Validators: the message for an invalid value, nullopt for a valid one.
[[nodiscard]] std::optional<QString> validateSeriesTitle(const QString& text);
[[nodiscard]] std::optional<QString> validateDjName(const QString& text);
[[nodiscard]] std::optional<QString> validateSeriesPrice(const QString& text);
// A season's price may be left empty (free); otherwise it is read as the series price is.
[[nodiscard]] std::optional<QString> validateSeasonPrice(const QString& text);
// The first message of the three fields, in the form's order.
[[nodiscard]] std::optional<QString> firstFieldError(const SeriesFormValues& values);

// The price fields take digits only.
[[nodiscard]] QString digitsOnly(const QString& text);
// A price text as whole shillings: 0 when it is empty, unreadable or too large to count.
[[nodiscard]] qint64 wholePrice(const QString& text);

struct Completion {
    bool details = false;  // title and DJ name typed (untrimmed) and a poster chosen
    bool seasons = false;  // a season with at least one episode
    bool pricing = false;  // a series price typed
    bool ready = false;
    // 0, 25, 50 or 100: "ready" follows from the other three, so 75 never occurs.
    double percentage = 0;

    // Whether the step of the four (Details, Seasons, Pricing, Publish) is done: the marks
    // of the progress sidebar, whose count the percentage is.
    [[nodiscard]] bool stepDone(int step) const;
};
[[nodiscard]] Completion completionOf(const SeriesFormValues& values);

// The Publish tab's preview map: "title", "djName", "seasonsCount", "totalEpisodes",
// "price" (a double; 0 when unreadable) and "genres".
[[nodiscard]] QVariantMap previewOf(const SeriesFormValues& values);
// "KES 500.0": one decimal place.
[[nodiscard]] QString previewPriceText(double price);

struct ChecklistItem {
    QString text;
    bool ticked = false;
};
[[nodiscard]] QList<ChecklistItem> checklistOf(const QVariantMap& preview);

// The message that stops a publish, in the screen's order; nullopt when it may start.
[[nodiscard]] std::optional<QString> publishBlocker(const SeriesFormValues& values, bool signedIn);

[[nodiscard]] QString posterObjectKey(const QString& seriesId);
// Always ".mp4", whatever the clip file's own type.
[[nodiscard]] QString clipObjectKey(const QString& seriesId);
[[nodiscard]] QString episodeObjectKey(const QString& seriesId, int seasonNumber,
                                       int episodeNumber);

// The values a publish writes, taken when the checks pass so that edits made while the
// files upload do not reach the documents half-way. Every record has the id the form gave
// it, the document id too, and carries its own count: all is written in one go.
[[nodiscard]] Series buildSeries(const SeriesFormValues& values, const QString& seriesId,
                                 const QString& uploaderId, const QString& posterPath,
                                 const QString& clipPath, const QDateTime& now);
[[nodiscard]] Season buildSeason(const SeriesFormValues& values, const SeasonData& season,
                                 const QString& seriesDocumentId, const QDateTime& now);
struct EpisodeFiles {
    QString videoPath;
    QString fileId;
    QString fileSize = QStringLiteral("0 MB");
    QString duration;
};
[[nodiscard]] Episode buildEpisode(const SeriesFormValues& values, const EpisodeData& episode,
                                   const QString& seasonDocumentId, const QString& seriesDocumentId,
                                   const EpisodeFiles& files, const QDateTime& now);

// The kept draft and its reading back; unknown enum names fall back to the defaults, and a
// season or episode without an id is skipped.
[[nodiscard]] QVariantMap draftRecord(const SeriesFormValues& values);
[[nodiscard]] SeriesFormValues valuesFromDraft(const QVariantMap& draft);

}  // namespace series_upload
