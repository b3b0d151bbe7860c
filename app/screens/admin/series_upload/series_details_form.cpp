/*
 * Lays out the fields and chips for a series' details, together with a clickable box that paints a
 * chosen picture. Values go round in a circle: an edit is reported through callbacks_, and
 * setValues shows whatever the caller passes back. Chip clicks are judged against values_, the set
 * last given to setValues, not against the chips' own state. While setValues writes the text
 * fields, showing_ is raised so that those writes are not reported as edits.
 */
#include "app/screens/admin/series_upload/series_details_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/models/enum_parser.h"
#include "app/screens/admin/series_upload/series_form_parts.h"
#include "app/widgets/uploads/poster_cover.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

MediaBox::MediaBox(QString icon, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), cover_(new PosterCover(this)) {
    setFixedHeight(200);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The picture can arrive after setFile has returned, so the box repaints when the cover says
    // that it changed.
    connect(cover_, &PosterCover::changed, this, qOverload<>(&QWidget::update));
}

void MediaBox::setFile(const QString& path) {
    // A video gives no picture: the box then shows only its frame.
    cover_->setPath(path);
}

QString MediaBox::file() const {
    return cover_->path();
}

// Paints one of three states: the picture, the sign with "Tap to select" when no file is set, or a
// bare box when there is a file but no picture of it.
void MediaBox::paintEvent(QPaintEvent*) {
    const kv::Theme& theme = kv::currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Goes by the path, not the pixmap, so a file without a picture still gets the thicker frame
    // of a chosen one.
    const bool chosen = !cover_->path().isEmpty();
    // The pen is centred on the outline. At its widest, 2 pixels, it reaches 1 pixel outwards,
    // which this inset keeps inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, theme.color(kv::ColorRole::surface));
    if (const QPixmap& cover = cover_->pixmap(); !cover.isNull()) {
        // Cut to the whole widget; the frame's inset and the rounded corners clip it.
        painter.save();
        painter.setClipPath(shape);
        painter.drawPixmap(QPointF(0, 0), cover);
        // Lifts the clip before the frame is drawn, or the outer half of its line would be cut
        // away.
        painter.restore();
    } else if (!chosen) {
        const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
        // In the 200-pixel-high box the centre is at 100, so the sign spans 68 to 108 and the text
        // below it 114 to 136.
        const QRectF sign(box.center().x() - 20, box.center().y() - 32, 40, 40);
        kv::paintIcon(painter, sign, icon_, muted);
        painter.setPen(muted);
        painter.setFont(theme.textStyle(kv::TextRole::bodyMedium).font());
        painter.drawText(QRectF(box.left(), sign.bottom() + 6, box.width(), 22), Qt::AlignCenter,
                         QStringLiteral("Tap to select"));
    }
    painter.setPen(QPen(theme.color(chosen ? kv::ColorRole::primary : kv::ColorRole::divider),
                        chosen ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

namespace {

// Keeps the order of enumValues, on which the chips depend: chip i stands for value i, both when
// clicked and when checked.
template <typename E>
QStringList upperNames() {
    QStringList names;
    for (E value : enumValues<E>()) names << QString(enumName(value)).toUpper();
    return names;
}

// Sets every chip outright instead of flipping some, so calling it again with the same values
// changes nothing.
void showChecked(const QList<kv::FilterChip*>& chips, const std::function<bool(int)>& checked) {
    for (int i = 0; i < int(chips.size()); ++i) chips[i]->setChecked(checked(i));
}

}  // namespace

SeriesDetailsForm::SeriesDetailsForm(QStringList suggestedDjs, DetailsCallbacks callbacks,
                                     QWidget* parent)
    : QWidget(parent),
      djs_(std::move(suggestedDjs)),
      callbacks_(std::move(callbacks)),
      poster_(new MediaBox(QStringLiteral("image"))),
      clip_(new MediaBox(QStringLiteral("video_library"))),
      title_(new kv::TextField),
      dj_(new kv::TextField) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(10);
    column->addWidget(heading(QStringLiteral("Basic Information")));

    auto* media = new QHBoxLayout;
    media->setSpacing(16);
    // The boxes were made without a parent; they get this form as theirs once `media` is added to
    // the column.
    for (auto [box, label, required] :
         {std::tuple{poster_, "Poster Image", true}, std::tuple{clip_, "Trailer Clip", false}}) {
        auto* part = new QVBoxLayout;
        part->addWidget(fieldLabel(QString::fromUtf8(label), required));
        part->addWidget(box);
        media->addLayout(part, 1);
    }
    poster_->setObjectName(QStringLiteral("posterBox"));
    clip_->setObjectName(QStringLiteral("clipBox"));
    connect(poster_, &QAbstractButton::clicked, this, [this] { callbacks_.pickPoster(); });
    connect(clip_, &QAbstractButton::clicked, this, [this] { callbacks_.pickClip(); });
    column->addLayout(media);
    column->addSpacing(6);

    column->addWidget(fieldLabel(QStringLiteral("Series Title"), true));
    title_->setObjectName(QStringLiteral("seriesTitleField"));
    title_->setHint(QStringLiteral("Enter series title"));
    title_->setLeadingIcon(QStringLiteral("movie"));
    title_->setValidator(validateSeriesTitle);
    column->addWidget(title_);
    column->addWidget(fieldLabel(QStringLiteral("DJ Name"), true));
    dj_->setObjectName(QStringLiteral("djNameField"));
    dj_->setHint(QStringLiteral("Enter DJ name"));
    dj_->setLeadingIcon(QStringLiteral("person"));
    dj_->setValidator(validateDjName);
    column->addWidget(dj_);
    connect(title_, &kv::TextField::textChanged, this, [this](const QString& text) {
        // Text written by setValues came from the caller. Reporting it back would count as an edit
        // and could call setValues again from within itself.
        if (showing_) return;
        // The value goes out first and the general changed() second, so that whoever handles the
        // latter already has the new text.
        callbacks_.titleChanged(text);
        callbacks_.changed();
    });
    connect(dj_, &kv::TextField::textChanged, this, [this](const QString& text) {
        if (showing_) return;
        callbacks_.djNameChanged(text);
        callbacks_.changed();
    });

    column->addWidget(fieldLabel(QStringLiteral("Popular DJs"), false));
    ChipRow djRow = chipRow(djs_, [this](int i) {
        // Deselecting the selected DJ empties the field; the text change reports it.
        dj_->setText(djChipSelected(values_.djName, djs_[i]) ? QString() : djs_[i]);
        // Brings all chips back in line with values_. It counts on the callbacks above having
        // passed the new name to setValues before they return; with the old one still in values_,
        // the old text would be written back into the field.
        setValues(values_);
    });
    djChips_ = djRow.chips;
    column->addWidget(djRow.widget);

    column->addWidget(fieldLabel(QStringLiteral("Genres"), false));
    ChipRow genreRow = chipRow(genreChoices(), [this](int i) {
        const QString genre = genreChoices()[i];
        // Asks for the opposite of what values_ holds: a genre already in the list is passed with
        // false, to be taken out, and one not in it with true.
        callbacks_.genresChanged(
            toggledGenres(values_.genres, genre, !values_.genres.contains(genre)));
        callbacks_.changed();
    });
    genreChips_ = genreRow.chips;
    column->addWidget(genreRow.widget);

    column->addWidget(fieldLabel(QStringLiteral("Content Rating"), false));
    ChipRow ratingRow = chipRow(upperNames<ContentRating>(), [this](int i) {
        const ContentRating rating = enumValues<ContentRating>()[size_t(i)];
        // A click on the current rating is no change and is not reported.
        if (rating != values_.contentRating) {
            callbacks_.ratingChanged(rating);
            callbacks_.changed();
        }
        // Runs for that click too, so the current rating is shown checked again and cannot be
        // clicked away.
        setValues(values_);
    });
    ratingChips_ = ratingRow.chips;
    column->addWidget(ratingRow.widget);

    column->addWidget(fieldLabel(QStringLiteral("Video Quality"), false));
    ChipRow qualityRow = chipRow(upperNames<VideoQuality>(), [this](int i) {
        const VideoQuality quality = enumValues<VideoQuality>()[size_t(i)];
        // Same rule as for the rating: only a different quality is reported, and the chips are set
        // again either way.
        if (quality != values_.quality) {
            callbacks_.qualityChanged(quality);
            callbacks_.changed();
        }
        setValues(values_);
    });
    qualityChips_ = qualityRow.chips;
    column->addWidget(qualityRow.widget);
    column->addStretch();
}

// Everything shown is taken from `values`, which also becomes the base for the next chip click.
void SeriesDetailsForm::setValues(const SeriesFormValues& values) {
    values_ = values;
    showing_ = true;
    // An equal text is left alone, so typing that comes back through here does not rewrite the
    // field under the user.
    if (title_->text() != values.title) title_->setText(values.title);
    if (dj_->text() != values.djName) dj_->setText(values.djName);
    // Lowered as soon as both texts are written, since edits made from here on must be reported.
    showing_ = false;
    poster_->setFile(values.posterPath);
    clip_->setFile(values.clipPath);
    showChecked(djChips_, [&](int i) { return djChipSelected(values.djName, djs_[i]); });
    showChecked(genreChips_, [&](int i) { return values.genres.contains(genreChoices()[i]); });
    showChecked(ratingChips_, [&](int i) {
        return enumValues<ContentRating>()[size_t(i)] == values.contentRating;
    });
    showChecked(qualityChips_,
                [&](int i) { return enumValues<VideoQuality>()[size_t(i)] == values.quality; });
}

}  // namespace series_upload
