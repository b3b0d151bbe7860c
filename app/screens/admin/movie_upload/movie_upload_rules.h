#pragma once

// The movie upload form's rules without widgets: the publish-time checks, the price field's
// filter and its reading in whole shillings, the object keys, the size texts, the duplicate
// title test, the record a publish writes and the draft a save keeps.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "app/models/posters/movie.h"
#include "app/models/posters/poster_enums.h"
#include "app/utils/record_list.h"
#include "app/utils/upload_choices.h"
#include "app/utils/upload_file_texts.h"

namespace movie_upload {

// The largest video the picker takes: 5 GiB; a file of exactly this size passes.
inline constexpr qint64 kMaxVideoBytes = 5'368'709'120;
inline constexpr int kMaxVideoSeconds = 10'800;

// What the form holds, as the user left it (texts untrimmed).
struct MovieFormValues {
    QString title;
    QString djName;
    QString priceText = QStringLiteral("0");
    QStringList genres;  // in the order they were picked
    ContentRating contentRating = ContentRating::pg;
    VideoQuality quality = VideoQuality::hd_720p;
    PosterStatus status = PosterStatus::draft;
    QString posterPath;  // empty: none chosen
    QString videoPath;
    QString titleError;  // the duplicate-title message, empty when none
};

// The values a publish writes, taken once when the checks pass: edits made while the files
// upload never reach the record unchecked.
struct PublishSnapshot : UploadChoices {
    QString title;   // trimmed
    QString djName;  // trimmed
    qint64 price = 0;
    QString posterPath;
    QString videoPath;
};

// What the uploads and the probe gave.
struct PublishedFiles {
    QString posterName;
    QString videoName;
    QString videoFileId;
    QString duration;
    QString fileSize;
};

// The message of the first failing check, in the form's order; nullopt when all pass.
[[nodiscard]] std::optional<QString> validateForm(const MovieFormValues& values);
// The "Ready" mark: title, DJ, a genre, both files and no title error; price and status
// are not looked at.
[[nodiscard]] bool validateFormSilent(const MovieFormValues& values);
// The snapshot of values that pass validateForm.
[[nodiscard]] PublishSnapshot snapshotOf(const MovieFormValues& values);

// The price in whole shillings, the fraction dropped; empty or unreadable text is 0.
// nullopt for a price no whole number of shillings holds: not finite, negative, or beyond
// what a 64-bit count holds.
[[nodiscard]] std::optional<qint64> wholeShillings(const QString& priceText);
// The longest beginning of `text` made of digits, at most one point and at most two digits
// after it ("12.345" -> "12.34", "12a5" -> "12").
[[nodiscard]] QString filterPriceInput(const QString& text);

// The extension of the file name with its dot, as written (".MOV"); empty when none.
[[nodiscard]] QString extensionOf(const QString& path);
[[nodiscard]] QString posterObjectKey(const QString& uuid);
[[nodiscard]] QString videoObjectKey(const QString& uuid, const QString& videoPath);
// "734.21 MB" (the record) and "734.2 MB" (the video card).
[[nodiscard]] QString recordSizeText(qint64 bytes);
[[nodiscard]] QString cardSizeText(qint64 bytes);
[[nodiscard]] bool exceedsVideoLimit(qint64 bytes);

// A movie with an id among `movies` whose title, trimmed and lower-cased, equals `title`'s.
[[nodiscard]] bool isDuplicateTitle(const QString& title, const RecordList<Movie>& movies);

[[nodiscard]] Movie buildMovie(const PublishSnapshot& values, const PublishedFiles& files,
                               const QString& id, const QString& uploaderId);

// The kept draft: the form's values as typed, the chosen files' paths and the time.
[[nodiscard]] QVariantMap draftRecord(const MovieFormValues& values, const QDateTime& at);
// The form's values from a kept draft; unknown enum names fall back to the form's defaults.
[[nodiscard]] MovieFormValues valuesFromDraft(const QVariantMap& draft);

}  // namespace movie_upload
