/*
 * Builds the dialog's content as one column of a title, a flat button for each similar movie and a
 * Close button, while open() shows that content as a dialog route. Both kinds of button leave by
 * popping the navigator found from the widget itself, and a row then also hands its movie to the
 * caller. The row buttons are stored in list order, so an index into rows() matches the index in
 * the list passed in. An empty list leaves just the title and Close.
 */
#include "app/screens/viewer/movies/similar_movies_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/constants/image_stores.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"

SimilarMoviesDialog::SimilarMoviesDialog(const Movie& movie, QList<Movie> similar, Pick onPick,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Similar to %1").arg(movie.title), this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    kv::applyTextStyle(title, kv::TextRole::titleLarge);
    column->addWidget(title);
    for (const Movie& other : similar) {
        auto* row = new QPushButton(this);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        // A push button's size hint comes from its own text and icon, not from a layout placed on
        // it, so the height is set by hand: 64 for the poster plus the margins of 4 above and 4
        // below.
        row->setMinimumHeight(72);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        CustomImageWidget::Options options;
        options.source = CatalogueCards::posterSource(other.posterUrl);
        options.width = 44;
        options.height = 64;
        options.fit = kv::ImageFit::cover;
        options.store = &ImageStores::moviesCacheManager();
        auto* poster = new CustomImageWidget(options, row);
        // Mouse events over the poster go to the button beneath, so the picture belongs to the
        // row's click area; the two labels get the same attribute.
        poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(poster);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(other.title, row);
        name->setTextFormat(Qt::PlainText);
        kv::applyTextStyle(name, kv::TextRole::bodyLarge);
        auto* dj = new QLabel(other.djName, row);
        dj->setTextFormat(Qt::PlainText);
        kv::applyTextStyle(dj, kv::TextRole::bodySmall);
        kv::setTextColorRole(dj, kv::ColorRole::onSurfaceVariant);
        for (QLabel* label : {name, dj}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        texts->addWidget(dj);
        rowLayout->addLayout(texts, 1);
        column->addWidget(row);
        rows_.append(row);
        // The movie and the callback are captured by value, because the click comes long after the
        // loop variable and the constructor's parameters are gone.
        connect(row, &QPushButton::clicked, this, [this, other, onPick] {
            if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
            if (onPick) onPick(other);
        });
    }
    close_ = new QPushButton(QStringLiteral("Close"), this);
    kv::setButtonVariant(close_, kv::ButtonVariant::text);
    column->addWidget(close_, 0, Qt::AlignRight);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    });
}

void SimilarMoviesDialog::open(QWidget* context, const Movie& movie, QList<Movie> similar,
                               Pick onPick) {
    kv::detach(QStringLiteral("similar movies"),
               kv::showDialog(context, [movie, similar, onPick](const kv::RouteSettings&) {
                   // The lambda's return type is deduced, so this conversion makes it a pointer to
                   // QWidget instead of one to this class.
                   return std::unique_ptr<QWidget>(
                       std::make_unique<SimilarMoviesDialog>(movie, similar, onPick));
               }));
}
