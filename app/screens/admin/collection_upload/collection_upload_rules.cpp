/*
 * Holds the rules of the collection upload as free functions over the form's values, with no
 * widgets and no stored state. Typed prices come in through parsePrice() and stay doubles while
 * the form is edited; wholeShillings() decides which of them can be published and cuts them to
 * whole amounts. Validation goes first, then snapshotOf() freezes the values, and
 * buildCollectionMovie() and buildCollection() turn them into the records. That order matters,
 * because the later steps put 0 in place of a price that validation would have refused.
 */
#include "app/screens/admin/collection_upload/collection_upload_rules.h"

#include <QLocale>
#include <cmath>

#include "app/models/decimal_text.h"

namespace collection_upload {

namespace {

// The automatic bundle is the entries' total less 20 %.
constexpr double kBundleFactor = 0.8;
// 2^63: the first double beyond what a 64-bit count holds.
constexpr double kCountLimit = 9'223'372'036'854'775'808.0;

// True for an empty list; entriesComplete() is the one that refuses a form without movies.
bool pricesCountable(const CollectionFormValues& values) {
    for (const MovieUploadData& entry : values.entries) {
        if (!wholeShillings(entry.price)) return false;
    }
    return true;
}

bool entriesComplete(const QList<MovieUploadData>& entries) {
    if (entries.isEmpty()) return false;
    for (const MovieUploadData& entry : entries) {
        if (!entry.isComplete()) return false;
    }
    return true;
}

}  // namespace

const QStringList& stepTitles() {
    static const QStringList titles{"Details", "DJ & Genre", "Movies", "Pricing", "Publish"};
    return titles;
}

// Reads the text the same way on every system locale: the point is the decimal mark and a grouped
// "1,500" is refused, which gives 0, as do empty text and words. A negative number passes through
// and is left for wholeShillings() to refuse.
double parsePrice(const QString& text) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    if (ok) return value;
    // An overflowing number comes back as an infinity with ok false: keep it so that the
    // publish checks refuse it, where reading it as 0 would publish a free bundle.
    return std::isinf(value) ? value : 0.0;
}

// Drops the fraction, so 199.9 gives 199, and refuses negatives before cutting, so -0.5 is no
// price rather than 0. The range test has to come before the cast, which is undefined for a double
// that qint64 cannot hold.
std::optional<qint64> wholeShillings(double price) {
    if (!std::isfinite(price) || price < 0 || price >= kCountLimit) return std::nullopt;
    return static_cast<qint64>(std::trunc(price));
}

// Each page is judged on its own values, except Publish, which needs the whole form to pass. A
// number outside the known steps counts as incomplete.
bool isStepComplete(int step, const CollectionFormValues& values) {
    switch (step) {
        case int(Step::details):
            return !values.title.trimmed().isEmpty();
        case int(Step::djAndGenre):
            return !values.djName.trimmed().isEmpty() && !values.genres.isEmpty();
        case int(Step::movies):
            return entriesComplete(values.entries);
        case int(Step::pricing):
            return wholeShillings(values.bundlePrice).has_value();
        case int(Step::publish):
            return validateFormSilent(values);
        default:
            return false;
    }
}

// The yes-or-no counterpart of validateForm(), for callers that want no message. A rule added to
// one belongs in the other too, or a step could look complete and still be refused.
bool validateFormSilent(const CollectionFormValues& values) {
    return !values.title.trimmed().isEmpty() && !values.djName.trimmed().isEmpty() &&
           !values.genres.isEmpty() && entriesComplete(values.entries) && pricesCountable(values) &&
           wholeShillings(values.bundlePrice).has_value();
}

// Returns the first failure in page order, with the step it belongs to, or nullopt when the form
// passes. Movies are checked one after another, so a missing video in the first is reported before
// a missing title in the second.
std::optional<FailedCheck> validateForm(const CollectionFormValues& values) {
    if (values.title.trimmed().isEmpty())
        return FailedCheck{QStringLiteral("Collection title is required"), Step::details};
    if (values.djName.trimmed().isEmpty())
        return FailedCheck{QStringLiteral("DJ name is required"), Step::djAndGenre};
    if (values.genres.isEmpty())
        return FailedCheck{QStringLiteral("Please select at least one genre"), Step::djAndGenre};
    if (values.entries.isEmpty())
        return FailedCheck{QStringLiteral("Please add at least one movie"), Step::movies};
    for (const MovieUploadData& entry : values.entries) {
        if (entry.title.trimmed().isEmpty())
            return FailedCheck{QStringLiteral("All movies must have titles"), Step::movies};
        if (entry.posterPath.isEmpty())
            return FailedCheck{QStringLiteral("All movies must have posters"), Step::movies};
        if (entry.videoPath.isEmpty())
            return FailedCheck{QStringLiteral("All movies must have video files"), Step::movies};
    }
    // A price that no whole count of shillings holds would be stored as garbage.
    if (!pricesCountable(values))
        return FailedCheck{QStringLiteral("Movie prices must be valid amounts of 0 or more"),
                           Step::movies};
    if (!wholeShillings(values.bundlePrice))
        return FailedCheck{QStringLiteral("The bundle price must be a valid amount of 0 or more"),
                           Step::pricing};
    return std::nullopt;
}

// Entries of 500 and 300 give 800 * 0.8 = 640. The result is not rounded, and no entries give 0.
double automaticBundlePrice(const QList<MovieUploadData>& entries) {
    double total = 0.0;
    for (const MovieUploadData& entry : entries) total += entry.price;
    return total * kBundleFactor;
}

// Two entries of 500 with a custom price of 700 give total 1000, automatic 800, savings 300 and 30
// %. A custom price above the total makes savings and percentage negative. `automatic` is filled
// in even when the custom price is in use.
PricingFigures pricingFigures(const QList<MovieUploadData>& entries, double bundlePrice,
                              bool useAutomaticPricing) {
    PricingFigures out;
    for (const MovieUploadData& entry : entries) out.total += entry.price;
    out.automatic = out.total * kBundleFactor;
    out.current = useAutomaticPricing ? out.automatic : bundlePrice;
    out.savings = out.total - out.current;
    // A total of 0, as with no entries, would otherwise divide by zero.
    out.percentage = out.total > 0 ? out.savings / out.total * 100 : 0.0;
    return out;
}

QString wholeText(double value) {
    return toFixedDecimals(value, 0);
}

// Zero shows as an empty field, and parsePrice() reads an empty field back as 0, so the two agree.
QString priceFieldText(double price) {
    return price == 0 ? QString() : wholeText(price);
}

// Shows the shortest digits that give the same double, with at least one decimal: 640 reads
// "640.0" and 1234.5 stays "1234.5". Infinities and NaN return early, or they would get ".0"
// appended.
QString reviewPriceText(double price) {
    if (!std::isfinite(price)) return QString::number(price);
    QString text = QLocale::c().toString(price, 'f', QLocale::FloatingPointShortest);
    text.remove(u',');
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

QString displayTitle(const MovieUploadData& entry) {
    return entry.title.isEmpty() ? QStringLiteral("Untitled Movie") : entry.title;
}

// An empty value reads "Missing" and sets the row's flag. The movie count and the price always
// have text, so an empty form shows "0 Movies" there instead.
QList<ReviewRow> reviewRows(const CollectionFormValues& values) {
    const auto row = [](const char* caption, const QString& value) {
        return ReviewRow{QString::fromUtf8(caption),
                         value.isEmpty() ? QStringLiteral("Missing") : value, value.isEmpty()};
    };
    return {
        row("Title", values.title),
        row("DJ Artists", values.djName),
        row("CollectionMovie", QString::number(values.entries.size()) + QStringLiteral(" Movies")),
        row("Price", QStringLiteral("KES ") + reviewPriceText(values.bundlePrice)),
        row("Genres", values.genres.join(QStringLiteral(", "))),
    };
}

// A lighter test than validateForm(): a title and one movie are enough, so true does not mean that
// publishing will be accepted.
bool looksReadyToPublish(const CollectionFormValues& values) {
    return !values.title.isEmpty() && !values.entries.isEmpty();
}

QString uploadingStatus(const QString& title, int index, int count) {
    return QStringLiteral("Uploading %1 (%2/%3)").arg(title).arg(index).arg(count);
}

QString probingStatus(const QString& title) {
    return QStringLiteral("Probing metadata for \"%1\"...").arg(title);
}

// The key depends on the two ids alone, so the same entry of the same collection gets the same key
// again: ids "c1" and "7" give posters/collections/c1/movie_7.jpg.
QString posterObjectKey(const QString& collectionId, const QString& entryId) {
    return QStringLiteral("posters/collections/%1/movie_%2.jpg").arg(collectionId, entryId);
}

QString videoObjectKey(const QString& collectionId, const QString& entryId) {
    return QStringLiteral("videos/collections/%1/movie_%2.mp4").arg(collectionId, entryId);
}

PublishSnapshot snapshotOf(const CollectionFormValues& values) {
    PublishSnapshot out;
    // Copies just the UploadChoices part that the form values and the snapshot share; the
    // remaining fields are set one by one below.
    static_cast<UploadChoices&>(out) = values;
    out.title = values.title.trimmed();
    out.djName = values.djName.trimmed();
    // Cuts 640.9 to 640. The fallback 0 also stands in for a refused price, so the values must
    // have passed validation before this.
    out.bundlePrice = wholeShillings(values.bundlePrice).value_or(0);
    out.entries = values.entries;
    return out;
}

// Joins what the user entered with what the upload produced: name and price come from the entry,
// locations, size and duration from `files`.
CollectionMovie buildCollectionMovie(const MovieUploadData& entry, const EntryFiles& files,
                                     PosterStatus status) {
    CollectionMovie movie;
    movie.movieId = entry.id;
    movie.movieName = entry.title;
    movie.posterUrl = files.posterUrl;
    movie.price = wholeShillings(entry.price).value_or(0);
    movie.status = status;
    movie.videoPath = files.videoPath;
    movie.fileSize = files.fileSize;
    movie.duration = files.duration;
    movie.b2FileId = files.fileId;
    return movie;
}

Collection buildCollection(const PublishSnapshot& values, const QString& id,
                           const QString& uploaderId, QList<CollectionMovie> movies,
                           QStringList posterUrls, const QDateTime& now) {
    Collection c;
    fillPublishedPoster(c, id, PosterCategory::collections, values.title, uploaderId,
                        values.bundlePrice, values, now);
    // The count has to be taken before `movies` is moved from below.
    c.collectionCount = movies.size();
    c.djNames = {values.djName};
    c.movies = std::move(movies);
    c.posterUrls = std::move(posterUrls);
    return c;
}

}  // namespace collection_upload
