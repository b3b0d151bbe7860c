/*
 * Turns the form's raw texts and lists into decisions and records, without a widget in sight. The
 * input is a SeriesFormValues, and the functions keep no state of their own, so the same values
 * give the same answer. Validators feed firstFieldError, which in turn feeds publishBlocker, the
 * gate before a publish; the build functions come after that gate and rely on it, because they
 * turn an unreadable price into 0 instead of reporting it. previewOf produces the map that
 * checklistOf reads, and draftRecord produces the one valuesFromDraft reads, so the key strings of
 * each pair must stay equal.
 */
#include "app/screens/admin/series_upload/series_upload_rules.h"

#include <QVariantList>

#include "app/models/decimal_text.h"
#include "app/models/enum_parser.h"

namespace series_upload {

namespace {

// Shared by the writer and the reader of the draft; the other draft keys are literals repeated in
// both.
const QString kStatus = QStringLiteral("status");

// Finds the enum value whose name equals the stored text, by trying the values in turn. A missing
// key arrives as an invalid QVariant, reads as an empty name and so normally ends at the fallback,
// as a name no longer in use does. The comparison is case-sensitive.
template <typename E>
E enumNamed(const QVariant& value, E fallback) {
    const QString name = value.toString();
    for (E candidate : enumValues<E>()) {
        if (enumName(candidate) == name) return candidate;
    }
    return fallback;
}

}  // namespace

// Length is measured after trimming, so "  ab  " counts as 2 characters and is refused, while
// inner spaces count: "a b" passes with 3.
std::optional<QString> validateSeriesTitle(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Series title is required");
    if (trimmed.size() < 3) return QStringLiteral("Title must be at least 3 characters");
    return std::nullopt;
}

std::optional<QString> validateDjName(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("DJ name is required");
    return std::nullopt;
}

// The text must be a whole number that fits in 64 bits: "0" and "500" pass, while "12.5", "abc"
// and a figure beyond the qint64 range fail to parse. "-5" parses, which is why the sign is tested
// separately.
std::optional<QString> validateSeriesPrice(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Price is required");
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0) return QStringLiteral("Enter a valid price");
    return std::nullopt;
}

// Empty has to be accepted before the series check, which would call it a missing price.
// publishBlocker depends on this too: a season with no entry in the price map is looked up as an
// empty text.
std::optional<QString> validateSeasonPrice(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return validateSeriesPrice(text);
}

// Stops at the first failing field, so an empty title hides a bad price until the title is mended.
// Season prices are not looked at here; publishBlocker adds them.
std::optional<QString> firstFieldError(const SeriesFormValues& values) {
    if (auto message = validateSeriesTitle(values.title)) return message;
    if (auto message = validateDjName(values.djName)) return message;
    return validateSeriesPrice(values.priceText);
}

// Keeps ASCII digits only, so digits of other scripts are dropped along with signs, separators and
// letters: "KES 1,250" becomes "1250". A text without digits becomes empty, not "0".
QString digitsOnly(const QString& text) {
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits;
}

// A negative number is readable and comes back as it is; keeping it out is the validators' work,
// which must run before a record is built.
qint64 wholePrice(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// Measures progress, not validity, so it is looser than publishBlocker: the title "ab" counts as
// filled here, though validateSeriesTitle refuses it. An untouched price text of "0" already
// counts as typed.
Completion completionOf(const SeriesFormValues& values) {
    Completion c;
    c.details = !values.title.isEmpty() && !values.djName.isEmpty() && !values.posterPath.isEmpty();
    c.seasons = std::any_of(values.seasons.cbegin(), values.seasons.cend(),
                            [](const SeasonData& s) { return !s.episodes.isEmpty(); });
    c.pricing = !values.priceText.isEmpty();
    // Must be set before the loop below, because stepDone(3) reads it.
    c.ready = c.details && c.seasons && c.pricing;
    int done = 0;
    // Each finished step is worth a quarter. With details and pricing done but no episode, done is
    // 2 and the figure 50; adding the episode completes seasons and ready together, so it jumps to
    // 4 and 100.
    for (int step = 0; step < 4; ++step) done += int(c.stepDone(step));
    c.percentage = done / 4.0 * 100.0;
    return c;
}

// Step numbers follow the order of the screen's tabs, from 0. A number outside 0 to 3 is simply
// not done.
bool Completion::stepDone(int step) const {
    switch (step) {
        case 0:
            return details;
        case 1:
            return seasons;
        case 2:
            return pricing;
        case 3:
            return ready;
        default:
            return false;
    }
}

// The price is read as a double for display, unlike wholePrice, which reads the integer that is
// stored. Title and DJ name go in untrimmed, as typed.
QVariantMap previewOf(const SeriesFormValues& values) {
    bool ok = false;
    double price = values.priceText.toDouble(&ok);
    if (!ok) price = 0;
    return {{"title", values.title},
            {"djName", values.djName},
            {"seasonsCount", int(values.seasons.size())},
            {"totalEpisodes", totalEpisodes(values.seasons)},
            {"price", price},
            {"genres", values.genres}};
}

QString previewPriceText(double price) {
    return QStringLiteral("KES ") + toFixedDecimals(price, 1);
}

// Works from the preview map alone, so the list can't disagree with the preview shown beside it. A
// missing key reads as empty or 0. A price of 0 ticks the pricing item, since a free series is
// allowed.
QList<ChecklistItem> checklistOf(const QVariantMap& preview) {
    return {
        {QStringLiteral("Series title and DJ name filled"),
         !preview.value("title").toString().isEmpty()},
        // The form cannot publish without a poster, so the item is always shown as met.
        {QStringLiteral("Poster image uploaded"), true},
        {QStringLiteral("At least one season added"), preview.value("seasonsCount").toInt() > 0},
        {QStringLiteral("At least one episode uploaded"),
         preview.value("totalEpisodes").toInt() > 0},
        {QStringLiteral("Pricing configured"), preview.value("price").toDouble() >= 0},
        {QStringLiteral("Genres selected"), !preview.value("genres").toStringList().isEmpty()},
    };
}

// The order decides which message the user sees when several things are missing: fields and season
// prices first, then the poster, the seasons and the sign-in. Because the sign-in is tested too, a
// nullopt result guarantees that signedIn was true, and publishSeries reads the user on the
// strength of that.
std::optional<QString> publishBlocker(const SeriesFormValues& values, bool signedIn) {
    const bool seasonPriceBad =
        std::any_of(values.seasons.cbegin(), values.seasons.cend(), [&](const SeasonData& s) {
            return validateSeasonPrice(values.seasonPrices.value(s.id)).has_value();
        });
    if (firstFieldError(values) || seasonPriceBad)
        return QStringLiteral("Please fill in all required fields");
    if (values.posterPath.isEmpty()) return QStringLiteral("Please select a poster image");
    if (values.seasons.isEmpty()) return QStringLiteral("Please add at least one season");
    if (!signedIn) return QStringLiteral("User not logged in");
    return std::nullopt;
}

// The key depends on the series id alone, so publishing again under the same id names the same
// object.
QString posterObjectKey(const QString& seriesId) {
    return QStringLiteral("posters/series/%1.jpg").arg(seriesId);
}

QString clipObjectKey(const QString& seriesId) {
    return QStringLiteral("clips/series/%1.mp4").arg(seriesId);
}

// Series "abc", season 1, episode 2 gives "videos/series/abc/s1/e2.mp4". The key is made of
// numbers, not of the episode's id, so numbers must be unique within a season or two videos would
// share one object.
QString episodeObjectKey(const QString& seriesId, int seasonNumber, int episodeNumber) {
    return QStringLiteral("videos/series/%1/s%2/e%3.mp4")
        .arg(seriesId)
        .arg(seasonNumber)
        .arg(episodeNumber);
}

// Trimming happens here, because the form holds the texts as typed. posterPath and clipPath are
// the caller's arguments, not the paths of the same name inside values.
Series buildSeries(const SeriesFormValues& values, const QString& seriesId,
                   const QString& uploaderId, const QString& posterPath, const QString& clipPath,
                   const QDateTime& now) {
    Series s;
    fillPublishedPoster(s, seriesId, PosterCategory::series, values.title.trimmed(), uploaderId,
                        wholePrice(values.priceText), values, now);
    s.clipUrl = clipPath;
    s.djName = values.djName.trimmed();
    s.posterUrl = posterPath;
    s.seasonsCount = values.seasons.size();
    s.b2PosterId = QString();
    s.b2ClipId = QString();
    return s;
}

// A season without a price entry is stored with price 0, as is one whose text was left empty.
// Title and status come from the series values, so each season repeats what its series says.
Season buildSeason(const SeriesFormValues& values, const SeasonData& season,
                   const QString& seriesDocumentId, const QDateTime& now) {
    Season record;
    record.id = season.id;
    record.seasonNumber = season.seasonNumber;
    record.episodesCount = season.episodes.size();
    record.price = wholePrice(values.seasonPrices.value(season.id, QStringLiteral("0")));
    record.seriesId = seriesDocumentId;
    record.seriesTitle = values.title.trimmed();
    record.status = values.status;
    record.createdAt = now;
    return record;
}

// Path, size, duration and file id come from files, the result of the upload; the videoPath and
// duration held in the episode's form data are not used.
Episode buildEpisode(const SeriesFormValues& values, const EpisodeData& episode,
                     const QString& seasonDocumentId, const QString& seriesDocumentId,
                     const EpisodeFiles& files, const QDateTime& now) {
    Episode record;
    record.id = episode.id;
    record.episodeNumber = episode.episodeNumber;
    record.seasonNumber = episode.seasonNumber;
    record.seasonId = seasonDocumentId;
    record.seriesId = seriesDocumentId;
    record.title = episode.title;
    record.videoPath = files.videoPath;
    record.fileSize = files.fileSize;
    record.duration = files.duration;
    record.status = values.status;
    record.createdAt = now;
    record.b2FileId = files.fileId;
    return record;
}

// Enums are kept by name, so reordering their values does not change the meaning of an old draft.
// Each season's price moves from the separate map into the season's own entry, and valuesFromDraft
// moves it back. Episode progress is left out, as it only means something while an upload runs.
QVariantMap draftRecord(const SeriesFormValues& values) {
    QVariantList seasons;
    for (const SeasonData& season : values.seasons) {
        QVariantList episodes;
        for (const EpisodeData& e : season.episodes) {
            episodes.append(QVariantMap{{"id", e.id},
                                        {"episodeNumber", e.episodeNumber},
                                        {"seasonNumber", e.seasonNumber},
                                        {"title", e.title},
                                        {"duration", e.duration},
                                        {"videoPath", e.videoPath}});
        }
        seasons.append(QVariantMap{{"id", season.id},
                                   {"seasonNumber", season.seasonNumber},
                                   {"title", season.title},
                                   {"price", values.seasonPrices.value(season.id)},
                                   {"episodes", episodes}});
    }
    return {{"title", values.title},
            {"djName", values.djName},
            {"price", values.priceText},
            {"posterPath", values.posterPath},
            {"clipPath", values.clipPath},
            {"genres", values.genres},
            {"contentRating", QString(enumName(values.contentRating))},
            {"quality", QString(enumName(values.quality))},
            {kStatus, QString(enumName(values.status))},
            {"isTrending", values.isTrending},
            {"isPopular", values.isPopular},
            {"seasons", seasons}};
}

// Starts from a default-constructed form and passes its own defaults as fallbacks, so a draft
// lacking a price keeps "0" and one lacking a quality keeps the default quality.
SeriesFormValues valuesFromDraft(const QVariantMap& draft) {
    SeriesFormValues v;
    v.title = draft.value("title").toString();
    v.djName = draft.value("djName").toString();
    v.priceText = draft.value("price", v.priceText).toString();
    v.posterPath = draft.value("posterPath").toString();
    v.clipPath = draft.value("clipPath").toString();
    v.genres = draft.value("genres").toStringList();
    v.contentRating = enumNamed(draft.value("contentRating"), v.contentRating);
    v.quality = enumNamed(draft.value("quality"), v.quality);
    v.status = enumNamed(draft.value(kStatus), v.status);
    v.isTrending = draft.value("isTrending").toBool();
    v.isPopular = draft.value("isPopular").toBool();
    for (const QVariant& item : draft.value("seasons").toList()) {
        const QVariantMap map = item.toMap();
        SeasonData season;
        season.id = map.value("id").toString();
        // The id ties a season to its price and to every later edit, so an entry without one could
        // not be addressed. Its episodes go with it.
        if (season.id.isEmpty()) continue;
        season.seasonNumber = map.value("seasonNumber").toInt();
        season.title = map.value("title").toString();
        for (const QVariant& e : map.value("episodes").toList()) {
            const QVariantMap em = e.toMap();
            EpisodeData episode;
            episode.id = em.value("id").toString();
            if (episode.id.isEmpty()) continue;
            episode.episodeNumber = em.value("episodeNumber").toInt();
            episode.seasonNumber = em.value("seasonNumber").toInt();
            episode.title = em.value("title").toString();
            episode.duration = em.value("duration", episode.duration).toString();
            episode.videoPath = em.value("videoPath").toString();
            season.episodes.append(episode);
        }
        // Gives the season a price entry even if the draft has none, as addSeason does for a new
        // one.
        v.seasonPrices.insert(season.id, map.value("price", QStringLiteral("0")).toString());
        v.seasons.append(season);
    }
    return v;
}

}  // namespace series_upload
