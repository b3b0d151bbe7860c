/*
 * Builds the publishing page once and afterwards only updates it. The constructor lays out the
 * cards for preview, status, promotion and checklist and keeps pointers to the labels and buttons
 * that change; setValues writes the form's current state into them. The user's choices travel the
 * other way, through the callbacks. The flag showing_ keeps the two directions apart, so that
 * state being displayed is not reported back as a change. Several lists are matched by position
 * only, so their orders must stay in step.
 */
#include "app/screens/admin/series_upload/series_publishing_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/models/enum_parser.h"
#include "app/screens/admin/series_upload/series_form_parts.h"
#include "app/screens/admin/series_upload/series_upload_rules.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

namespace {

struct StatusRow {
    PosterStatus status;
    const char* label;
    const char* description;
    QColor color;  // invalid: the theme's error colour
};

// The order must be that of enumIndex: the constructor adds one button per row, and setValues and
// statusButton find a button by that index. A row moved or left out would make them pick the
// button of another status.
const StatusRow kStatusRows[] = {
    {PosterStatus::Public, "Public", "Public - visible to all users (Recommended)",
     QColor(0xFF4CAF50)},
    {PosterStatus::premium, "Premium",
     "Premium access - visible only to subscribers (For VIP only)", QColor(0xFFFF9800)},
    {PosterStatus::Private, "Private", "Private - hidden from listings", QColor(0xFF3F51B5)},
    {PosterStatus::draft, "Draft", "Save as draft - not visible to users", QColor(0xFF9E9E9E)},
    {PosterStatus::pending, "Pending", "Submit for review - waiting for admin approval",
     QColor(0xFFFFC107)},
    {PosterStatus::rejected, "Rejected", "Rejected - content does not meet guidelines", QColor()},
};

// Wraps, so that a long description grows downwards and does not force the page wider.
QLabel* muted(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    kv::applyTextStyle(label, kv::TextRole::bodySmall);
    kv::setTextColorRole(label, kv::ColorRole::onSurfaceVariant);
    return label;
}

QLabel* cardTitle(const QString& text) {
    auto* label = new QLabel(text);
    kv::applyTextStyle(label, kv::TextRole::titleMedium);
    return label;
}

}  // namespace

// The switches are made before the body because the loop over the featured rows needs both. They
// get their parent when their row joins the card's layout.
SeriesPublishingForm::SeriesPublishingForm(PublishingCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      trending_(new kv::ToggleSwitch),
      popular_(new kv::ToggleSwitch) {
    const kv::Theme& theme = kv::currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    column->addWidget(heading(QStringLiteral("Publishing Options")));

    QVBoxLayout* previewColumn = nullptr;
    // card() hands back the frame for the page and, through `previewColumn`, the layout that the
    // rows below go into.
    column->addWidget(card(previewColumn, QStringLiteral("previewCard")));
    previewColumn->addWidget(cardTitle(QStringLiteral("Series Preview")));
    // setValues fills these rows by position, so a label added, removed or moved here needs the
    // same change in its list of values. The label is also the key that previewValue searches for.
    for (const char* label :
         {"Title", "DJ Name", "Seasons", "Total Episodes", "Series Price", "Genres"}) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(QString::fromUtf8(label));
        kv::applyTextStyle(name, kv::TextRole::bodyMedium);
        kv::setTextColorRole(name, kv::ColorRole::onSurfaceVariant);
        auto* value = new QLabel;
        value->setObjectName(QStringLiteral("previewValue"));
        kv::applyTextStyle(value, kv::TextRole::bodyMedium);
        value->setStyleSheet(QStringLiteral("font-weight: 600;"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        row->addWidget(name);
        // The stretch gives the value all the spare width, so a long title or genre list wraps
        // within it while the name keeps its natural size.
        row->addWidget(value, 1);
        previewColumn->addLayout(row);
        previewRows_.append({QString::fromUtf8(label), value});
    }

    QVBoxLayout* statusColumn = nullptr;
    column->addWidget(card(statusColumn, QStringLiteral("statusCard")));
    statusColumn->addWidget(cardTitle(QStringLiteral("Publication Status")));
    // A QButtonGroup is exclusive by default, so checking one status unchecks the one before.
    auto* group = new QButtonGroup(this);
    // The stock indicator is nearly invisible on the dark card.
    const QString indicator =
        QStringLiteral(
            "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px;"
            " border: 2px solid %1; background: transparent; }"
            "QRadioButton::indicator:checked { border: 2px solid %2; background: %2; }")
            .arg(kv::cssColor(theme.color(kv::ColorRole::onSurfaceVariant)),
                 kv::cssColor(theme.color(kv::ColorRole::primary)));
    for (const StatusRow& s : kStatusRows) {
        auto* row = new QHBoxLayout;
        auto* button = new QRadioButton;
        button->setObjectName(QStringLiteral("status_") + QString(enumName(s.status)));
        button->setStyleSheet(indicator);
        group->addButton(button);
        statusButtons_.append(button);
        auto* sign = new QLabel;
        // The error colour is looked up here and not in the table, because the table is built
        // without a theme at hand.
        const QColor color = s.color.isValid() ? s.color : theme.color(kv::ColorRole::error);
        sign->setPixmap(kv::iconPixmap(QStringLiteral("circle"), color, 14));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* label = new QLabel(QString::fromUtf8(s.label));
        kv::applyTextStyle(label, kv::TextRole::bodyLarge);
        texts->addWidget(label);
        texts->addWidget(muted(QString::fromUtf8(s.description)));
        row->addWidget(button);
        row->addWidget(sign);
        row->addLayout(texts, 1);
        statusColumn->addLayout(row);
        const PosterStatus status = s.status;
        // A change from Draft to Public toggles two buttons, Draft off and Public on. Testing `on`
        // makes that a single call, with the new status.
        connect(button, &QRadioButton::toggled, this, [this, status](bool on) {
            if (on && !showing_) callbacks_.statusChanged(status);
        });
    }

    QVBoxLayout* featuredColumn = nullptr;
    column->addWidget(card(featuredColumn, QStringLiteral("featuredCard")));
    featuredColumn->addWidget(cardTitle(QStringLiteral("Featured Options")));
    featuredColumn->addWidget(muted(QStringLiteral("Promote this series in special sections")));
    for (auto [toggle, icon, color, title, line] :
         {std::tuple{trending_, "trending_up", QColor(0xFFFF9800), "Mark as Trending",
                     "Show in trending section"},
          std::tuple{popular_, "star", QColor(0xFFFFC107), "Mark as Popular",
                     "Show in popular section"}}) {
        auto* row = new QHBoxLayout;
        auto* sign = new QLabel;
        sign->setObjectName(QStringLiteral("featureSign"));
        const QString iconName = QString::fromUtf8(icon);
        const QColor on = color;
        const QColor off = theme.color(kv::ColorRole::onSurfaceVariant);
        sign->setPixmap(kv::iconPixmap(iconName, off, 22));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(QString::fromUtf8(title));
        kv::applyTextStyle(name, kv::TextRole::bodyLarge);
        texts->addWidget(name);
        texts->addWidget(muted(QString::fromUtf8(line)));
        row->addWidget(sign);
        row->addLayout(texts, 1);
        row->addWidget(toggle);
        featuredColumn->addLayout(row);
        // Not held back by showing_, unlike the callbacks below: the sign has to follow the switch
        // when setValues moves it too.
        connect(toggle, &QAbstractButton::toggled, this, [sign, iconName, on, off](bool checked) {
            sign->setPixmap(kv::iconPixmap(iconName, checked ? on : off, 22));
        });
    }
    trending_->setObjectName(QStringLiteral("trendingSwitch"));
    popular_->setObjectName(QStringLiteral("popularSwitch"));
    // A second connection to the same signal, which passes on the user's changes only.
    connect(trending_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!showing_) callbacks_.trendingChanged(on);
    });
    connect(popular_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!showing_) callbacks_.popularChanged(on);
    });

    QVBoxLayout* checkColumn = nullptr;
    column->addWidget(card(checkColumn, QStringLiteral("checklistCard")));
    checkColumn->addWidget(cardTitle(QStringLiteral("Publishing Checklist")));
    // The values of an empty form serve just to learn the items and their texts. setValues later
    // fills the rows by index, so checklistOf must give the same items in the same order whatever
    // the preview holds.
    for (const ChecklistItem& item : checklistOf(previewOf(SeriesFormValues()))) {
        auto* row = new QHBoxLayout;
        auto* sign = new QLabel;
        auto* text = new QLabel(item.text);
        kv::applyTextStyle(text, kv::TextRole::bodyMedium);
        row->addWidget(sign);
        row->addWidget(text, 1);
        checkColumn->addLayout(row);
        checklistRows_.append(std::pair<QLabel*, QLabel*>(sign, text));
        // The sign is only a picture, so the state is kept beside it for checklist() to read. Both
        // lists grow together and share their index.
        ticked_.append(false);
    }
    column->addStretch();
}

// Replaces all that the page shows, so the caller passes the full state each time. A key missing
// from `preview` causes no error: a text then shows as "Not set", a count as 0 and the genres as
// "None selected".
void SeriesPublishingForm::setValues(PosterStatus status, bool trending, bool popular,
                                     const QVariantMap& preview) {
    // setChecked emits toggled before it returns, so the flag is needed just around these three
    // calls. Without it, each control that changes would call back into the form as if the user
    // had touched it.
    showing_ = true;
    // operator[] needs an index inside the list, so every status that can be passed in must have
    // its row in kStatusRows.
    statusButtons_[enumIndex(status)]->setChecked(true);
    trending_->setChecked(trending);
    popular_->setChecked(popular);
    showing_ = false;

    const auto orNotSet = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("Not set") : text;
    };
    const QStringList genres = preview.value("genres").toStringList();
    // One entry per preview row, in the order of the constructor's labels. No title, a DJ name of
    // "Max", 2 seasons and 5 episodes start the list as "Not set", "Max", "2", "5".
    const QStringList values{
        orNotSet(preview.value("title").toString()),
        orNotSet(preview.value("djName").toString()),
        QString::number(preview.value("seasonsCount").toInt()),
        QString::number(preview.value("totalEpisodes").toInt()),
        previewPriceText(preview.value("price").toDouble()),
        genres.isEmpty() ? QStringLiteral("None selected") : genres.join(QStringLiteral(", "))};
    for (int i = 0; i < int(previewRows_.size()); ++i) previewRows_[i].second->setText(values[i]);

    const QList<ChecklistItem> items = checklistOf(preview);
    for (int i = 0; i < int(items.size()); ++i) {
        // The pair holds pointers, so the copies taken here still change the labels on the page.
        auto [sign, text] = checklistRows_[i];
        ticked_[i] = items[i].ticked;
        sign->setPixmap(kv::iconPixmap(items[i].ticked ? QStringLiteral("check_circle")
                                                       : QStringLiteral("radio_button_unchecked"),
                                       items[i].ticked ? QColor(0xFF4CAF50) : QColor(0xFF9E9E9E),
                                       20));
        // Dark green reads on the light card only; the dark card takes a light green.
        const QString done =
            kv::currentTheme().isDark() ? QStringLiteral("#81C784") : QStringLiteral("#1B5E20");
        // A finished item is struck through as well as coloured, so its state does not rest on
        // colour alone. The text itself stays as the constructor set it.
        text->setStyleSheet(
            items[i].ticked ? QStringLiteral("color: %1; text-decoration: line-through;").arg(done)
                            : QStringLiteral("color: #9E9E9E;"));
    }
}

// Returns the text as displayed, so an empty title reads "Not set" here. A label that names no row
// gives an empty string.
QString SeriesPublishingForm::previewValue(const QString& label) const {
    for (const auto& [name, value] : previewRows_) {
        if (name == label) return value->text();
    }
    return {};
}

// value() gives a null pointer when the index lies outside the list, where operator[] in setValues
// would not check.
QRadioButton* SeriesPublishingForm::statusButton(PosterStatus status) const {
    return statusButtons_.value(enumIndex(status));
}

// Pairs the texts set at construction with the ticks of the latest setValues; until the first call
// each item counts as not ticked.
QList<std::pair<QString, bool>> SeriesPublishingForm::checklist() const {
    QList<std::pair<QString, bool>> lines;
    for (int i = 0; i < int(checklistRows_.size()); ++i)
        lines.append({checklistRows_[i].second->text(), ticked_[i]});
    return lines;
}

}  // namespace series_upload
