#pragma once

// The collection upload form's rules without widgets: step completion, the publish-time
// checks with the step each one shows, price reading and the bundle figures, the texts of
// the review card and of the progress card, the object keys and the records a publish writes.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/models/posters/collection.h"
#include "app/models/posters/poster_enums.h"
#include "app/screens/admin/collection_upload/movie_upload_data.h"
#include "app/utils/upload_choices.h"
#include "app/utils/upload_file_texts.h"

namespace collection_upload {

inline constexpr int kStepCount = 5;
enum class Step { details = 0, djAndGenre = 1, movies = 2, pricing = 3, publish = 4 };

[[nodiscard]] const QStringList& stepTitles();

// Everything the screen holds, as the user left it (texts untrimmed).
struct CollectionFormValues : UploadChoices {
    QString title;
    QString djName;
    QList<MovieUploadData> entries;  // display and upload order
    double bundlePrice = 0.0;
    bool useAutomaticPricing = true;
};

// A price field's text as a number: the whole text, spaces around it allowed, read as a
// decimal ("1e3" is 1000); anything else ("12abc", empty) is 0. "1e400" reads as infinity
// and "-5" as -5, so that the publish checks can refuse them rather than hide them.
[[nodiscard]] double parsePrice(const QString& text);
// A price in whole shillings, the fraction cut toward zero (801.6 -> 801); nullopt for a
// price no whole count holds: negative, not finite, or at least 2^63.
[[nodiscard]] std::optional<qint64> wholeShillings(double price);

// The tick of one step; any other step value is not complete.
[[nodiscard]] bool isStepComplete(int step, const CollectionFormValues& values);
// The Publish step's tick: the checks below that need no message.
[[nodiscard]] bool validateFormSilent(const CollectionFormValues& values);

struct FailedCheck {
    QString message;
    Step step;  // the page the screen turns to
};
// The first failing publish check in the form's order; nullopt when a publish may start.
[[nodiscard]] std::optional<FailedCheck> validateForm(const CollectionFormValues& values);

// The bundle figures of the Pricing page.
struct PricingFigures {
    double total = 0.0;      // the entries' prices summed in list order
    double automatic = 0.0;  // total x 0.8
    double current = 0.0;    // automatic, or the custom price when automatic pricing is off
    double savings = 0.0;
    double percentage = 0.0;  // 0 when the total is not above 0
};
[[nodiscard]] double automaticBundlePrice(const QList<MovieUploadData>& entries);
[[nodiscard]] PricingFigures pricingFigures(const QList<MovieUploadData>& entries,
                                            double bundlePrice, bool useAutomaticPricing);

// A figure rounded to whole shillings for display, halves away from zero ("802").
[[nodiscard]] QString wholeText(double value);
// An entry price as its field starts: no decimals, empty for 0.
[[nodiscard]] QString priceFieldText(double price);
// The review card's price: the shortest text that reads back exactly, always with a decimal
// ("800.0", "802.4000000000001").
[[nodiscard]] QString reviewPriceText(double price);
// An entry's name on the Pricing page.
[[nodiscard]] QString displayTitle(const MovieUploadData& entry);

// The review card's rows: caption and value, the value "Missing" when empty.
struct ReviewRow {
    QString caption;
    QString value;
    bool missing = false;
};
[[nodiscard]] QList<ReviewRow> reviewRows(const CollectionFormValues& values);
// The review card's closing line: a title (spaces count) and at least one entry.
[[nodiscard]] bool looksReadyToPublish(const CollectionFormValues& values);

// The status line of the progress card.
[[nodiscard]] QString uploadingStatus(const QString& title, int index, int count);
[[nodiscard]] QString probingStatus(const QString& title);

[[nodiscard]] QString posterObjectKey(const QString& collectionId, const QString& entryId);
// Always ".mp4", whatever the picked file's own type.
[[nodiscard]] QString videoObjectKey(const QString& collectionId, const QString& entryId);

// The values a publish writes, taken when the checks pass: edits made while the files
// upload reach neither the loop nor the record.
struct PublishSnapshot : UploadChoices {
    QString title;   // trimmed
    QString djName;  // trimmed
    qint64 bundlePrice = 0;
    QList<MovieUploadData> entries;
};
// The snapshot of values that pass validateForm.
[[nodiscard]] PublishSnapshot snapshotOf(const CollectionFormValues& values);

// What the uploads and the probe gave for one entry.
struct EntryFiles {
    QString posterUrl;
    QString videoPath;
    QString fileId;
    QString fileSize = QStringLiteral("0 MB");
    QString duration;
};
[[nodiscard]] CollectionMovie buildCollectionMovie(const MovieUploadData& entry,
                                                   const EntryFiles& files, PosterStatus status);
[[nodiscard]] Collection buildCollection(const PublishSnapshot& values, const QString& id,
                                         const QString& uploaderId, QList<CollectionMovie> movies,
                                         QStringList posterUrls, const QDateTime& now);

}  // namespace collection_upload
