/*
 * Plain functions over the upload form's values, with no widgets involved. For a publish,
 * validateForm checks the values, snapshotOf freezes them and buildMovie turns the snapshot and
 * the uploaded files' data into a Movie; snapshotOf counts on values that validateForm has passed.
 * A draft goes another way: draftRecord writes the raw form to a map and valuesFromDraft reads it
 * back, so the two must agree on their keys. The check and the snapshot both read the price
 * through wholeShillings and so cannot differ on it.
 */
#include "app/screens/admin/movie_upload/movie_upload_rules.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "app/models/decimal_text.h"
#include "app/models/enum_parser.h"

namespace movie_upload {

namespace {

// 1024 * 1024, so the sizes count in binary megabytes: a file of 5 GiB comes to 5120 MB.
constexpr double kBytesPerMegabyte = 1'048'576.0;

// E is deduced from the fallback, so passing the form's default picks both the enum and the value
// for an unknown name.
template <typename E>
E parseName(const QVariant& value, E fallback) {
    return EnumParser::parse<E>(value, enumValues<E>(), fallback);
}

}  // namespace

std::optional<QString> validateForm(const MovieFormValues& values) {
    // Trimming first makes a title of spaces count as missing; the DJ name below is treated the
    // same way.
    if (values.title.trimmed().isEmpty()) return QStringLiteral("Movie title is required");
    if (!values.titleError.isEmpty())
        return QStringLiteral("Please fix the title error before proceeding");
    if (values.genres.isEmpty()) return QStringLiteral("Please select at least one genre");
    if (values.djName.trimmed().isEmpty()) return QStringLiteral("DJ name is required");
    if (values.posterPath.isEmpty()) return QStringLiteral("Please select a movie poster");
    if (values.videoPath.isEmpty()) return QStringLiteral("Please select a video file");
    // Blank text reads as 0 and passes this check; "-5" gives nullopt and stops here.
    const std::optional<qint64> price = wholeShillings(values.priceText);
    if (!price) return QStringLiteral("Please enter a valid price");
    // The fraction is already dropped, so a premium price of "0.99" reads as 0 and is refused.
    if (values.status == PosterStatus::premium && *price < 1)
        return QStringLiteral("Premium content must have a price greater than 0");
    return std::nullopt;
}

bool validateFormSilent(const MovieFormValues& values) {
    // This can be true while validateForm still refuses, for example for a premium movie priced 0.
    return !values.title.trimmed().isEmpty() && !values.djName.trimmed().isEmpty() &&
           !values.posterPath.isEmpty() && !values.videoPath.isEmpty() &&
           !values.genres.isEmpty() && values.titleError.isEmpty();
}

PublishSnapshot snapshotOf(const MovieFormValues& values) {
    PublishSnapshot out;
    out.title = values.title.trimmed();
    out.djName = values.djName.trimmed();
    // Values that passed validateForm have a readable price, so the 0 is a fallback they never
    // reach.
    out.price = wholeShillings(values.priceText).value_or(0);
    out.genres = values.genres;
    out.contentRating = values.contentRating;
    out.quality = values.quality;
    out.status = values.status;
    out.posterPath = values.posterPath;
    out.videoPath = values.videoPath;
    return out;
}

std::optional<qint64> wholeShillings(const QString& priceText) {
    const QString text = priceText.trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever language the system uses.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        // An overflowing number is refused, not read as 0.
        if (std::isinf(value)) return std::nullopt;
        return 0;
    }
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    // Whole digits are read exactly: a double holds only 53 bits.
    static const QRegularExpression plain(QStringLiteral("^(\\d+)(\\.\\d*)?$"));
    // "12.7" matches and gives 12 from its captured digits. "1e3" and ".5" do not match and fall
    // through to the truncation below, as 1000 and 0.
    if (const QRegularExpressionMatch m = plain.match(text); m.hasMatch()) {
        const qint64 whole = m.captured(1).toLongLong(&ok);
        // The digits alone can be too large: 9223372036854775808 is one past the largest qint64
        // and fails here.
        if (!ok) return std::nullopt;
        return whole;
    }
    // 2^63 is the first double beyond the range; below it the truncation is defined.
    if (value >= 9'223'372'036'854'775'808.0) return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

QString filterPriceInput(const QString& text) {
    // The scan stops at the first character that does not fit, so "-5" gives an empty text, while
    // ".5" is kept whole because no digit is required before the point.
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128) ++end;
    if (end < text.size() && text[end] == u'.') {
        ++end;
        for (int decimals = 0;
             decimals < 2 && end < text.size() && text[end].unicode() < 128 && text[end].isDigit();
             ++decimals)
            ++end;
    }
    return text.left(end);
}

QString extensionOf(const QString& path) {
    // Looking at the file name alone keeps a dot in a folder's name from being taken for an
    // extension. The last dot counts: "a.b.mp4" gives ".mp4".
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString posterObjectKey(const QString& uuid) {
    return QStringLiteral("posters/") + uuid + QStringLiteral(".jpg");
}

QString videoObjectKey(const QString& uuid, const QString& videoPath) {
    return QStringLiteral("videos/movies/") + uuid + extensionOf(videoPath);
}

QString recordSizeText(qint64 bytes) {
    return toFixedDecimals(double(bytes) / kBytesPerMegabyte, 2) + QStringLiteral(" MB");
}

QString cardSizeText(qint64 bytes) {
    return toFixedDecimals(double(bytes) / kBytesPerMegabyte, 1) + QStringLiteral(" MB");
}

bool exceedsVideoLimit(qint64 bytes) {
    return bytes > kMaxVideoBytes;
}

bool isDuplicateTitle(const QString& title, const RecordList<Movie>& movies) {
    // A blank title would match a stored movie whose title is blank, so the caller leaves blank
    // titles out.
    const QString wanted = title.trimmed().toLower();
    for (const Movie& movie : movies) {
        if (!movie.id.isEmpty() && movie.title.trimmed().toLower() == wanted) return true;
    }
    return false;
}

Movie buildMovie(const PublishSnapshot& values, const PublishedFiles& files, const QString& id,
                 const QString& uploaderId) {
    Movie movie;
    // The snapshot is passed twice over: its title and price one by one, and the whole of it for
    // the choices it inherits from UploadChoices.
    fillPublishedPoster(movie, id, PosterCategory::movies, values.title, uploaderId, values.price,
                        values, QDateTime::currentDateTime());
    movie.djName = values.djName;
    movie.posterUrl = files.posterName;
    movie.videoPath = files.videoName;
    movie.duration = files.duration;
    movie.fileSize = files.fileSize;
    movie.b2FileId = files.videoFileId;
    return movie;
}

QVariantMap draftRecord(const MovieFormValues& values, const QDateTime& at) {
    return {
        {QStringLiteral("title"), values.title},
        {QStringLiteral("djName"), values.djName},
        {QStringLiteral("price"), values.priceText},
        {QStringLiteral("genres"), values.genres},
        {QStringLiteral("contentRating"), QString(enumName(values.contentRating))},
        {QStringLiteral("quality"), QString(enumName(values.quality))},
        {QStringLiteral("status"), QString(enumName(values.status))},
        {QStringLiteral("posterPath"), values.posterPath},
        {QStringLiteral("videoPath"), values.videoPath},
        {QStringLiteral("timestamp"), at.toString(Qt::ISODateWithMs)},
    };
}

MovieFormValues valuesFromDraft(const QVariantMap& draft) {
    // Starting from a fresh form supplies the defaults: a draft without a price keeps "0". The
    // title error is not part of a draft and stays empty until the title is checked again.
    MovieFormValues out;
    out.title = draft.value(QStringLiteral("title")).toString();
    out.djName = draft.value(QStringLiteral("djName")).toString();
    out.priceText = draft.value(QStringLiteral("price"), out.priceText).toString();
    out.genres = draft.value(QStringLiteral("genres")).toStringList();
    out.contentRating = parseName(draft.value(QStringLiteral("contentRating")), out.contentRating);
    out.quality = parseName(draft.value(QStringLiteral("quality")), out.quality);
    out.status = parseName(draft.value(QStringLiteral("status")), out.status);
    out.posterPath = draft.value(QStringLiteral("posterPath")).toString();
    out.videoPath = draft.value(QStringLiteral("videoPath")).toString();
    return out;
}

}  // namespace movie_upload
