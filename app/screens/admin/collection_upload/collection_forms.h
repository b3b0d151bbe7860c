#pragma once

// The five pages of the collection upload screen. Each page shows the screen's values and
// reports every change through FormCallbacks; the screen owns the values and hands them back
// with setValues() after each change, so a page never keeps a second copy that could drift.

#include <QList>
#include <QWidget>
#include <functional>

#include "app/screens/admin/collection_upload/collection_upload_rules.h"
#include "app/widgets/uploads/status_tile.h"
#include "app/widgets/uploads/upload_form_parts.h"

class PosterCover;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kv {
class Button;
class FilterChip;
class IconView;
class TextField;
class ToggleSwitch;
}  // namespace kv

namespace collection_upload {

struct FormCallbacks {
    std::function<void(const QString&)> titleChanged;
    std::function<void(const QString&)> djChanged;
    std::function<void(const QStringList&)> genresChanged;
    std::function<void(ContentRating)> ratingChanged;
    std::function<void(VideoQuality)> qualityChanged;
    std::function<void()> addEntry;
    std::function<void(int, const MovieUploadData&)> updateEntry;
    std::function<void(int)> removeEntry;
    std::function<void(int)> pickPoster;
    std::function<void(int)> pickVideo;
    std::function<void(bool)> automaticPricingChanged;
    std::function<void(double)> bundlePriceChanged;
    std::function<void(PosterStatus)> statusChanged;
    std::function<void(bool)> trendingChanged;
    std::function<void(bool)> popularChanged;
};

// Details: the collection title.
class CollectionDetailsForm : public QWidget {
public:
    explicit CollectionDetailsForm(const FormCallbacks& callbacks, QWidget* parent = nullptr);
    void setValues(const CollectionFormValues& values);
    [[nodiscard]] kv::TextField* titleField() const { return title_; }
    [[nodiscard]] QToolButton* clearButton() const { return clear_; }
    [[nodiscard]] QLabel* countChip() const { return count_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* column_;
    QLabel* heading_;
    kv::TextField* title_;
    QToolButton* clear_;
    QLabel* count_;
};

// DJ & Genre: the DJ field with its suggestions, genres, content rating and quality.
class DjManagementForm : public QWidget {
public:
    explicit DjManagementForm(const FormCallbacks& callbacks, QWidget* parent = nullptr);
    void setValues(const CollectionFormValues& values);
    [[nodiscard]] kv::TextField* djField() const { return dj_; }
    [[nodiscard]] const QList<kv::FilterChip*>& djChips() const { return djChips_; }
    [[nodiscard]] const QList<kv::FilterChip*>& genreChips() const { return genreChips_; }

private:
    FormCallbacks callbacks_;
    CollectionFormValues values_;
    kv::TextField* dj_;
    QList<kv::FilterChip*> djChips_;
    QList<kv::FilterChip*> genreChips_;
    QList<kv::FilterChip*> ratingChips_;
    QList<kv::FilterChip*> qualityChips_;
};

// Movies: one card per entry, then "Add Another Movie".
class MovieSelectionForm : public QWidget {
public:
    explicit MovieSelectionForm(const FormCallbacks& callbacks, QWidget* parent = nullptr);
    void setValues(const CollectionFormValues& values);
    [[nodiscard]] kv::Button* addButton() const { return add_; }
    // The card of the entry at `index`, or nullptr.
    [[nodiscard]] QWidget* card(int index) const;
    [[nodiscard]] kv::TextField* titleField(int index) const;
    [[nodiscard]] kv::TextField* priceField(int index) const;
    // The poster cell of the entry at `index`, or nullptr.
    [[nodiscard]] QLabel* posterCell(int index) const;

private:
    struct Card {
        QWidget* widget;
        kv::TextField* title;
        kv::TextField* price;
        QLabel* poster;
        PosterCover* cover;  // what the poster cell shows
        QLabel* video;
    };
    void rebuildCards();
    void showCard(Card& card, const MovieUploadData& entry);

    FormCallbacks callbacks_;
    QList<MovieUploadData> entries_;
    QLabel* header_;
    QLabel* empty_;
    QVBoxLayout* cardColumn_;
    QList<Card> cards_;
    kv::Button* add_;
};

// Pricing: the bundle summary, the automatic switch and the custom price.
class PricingStrategyForm : public QWidget {
public:
    explicit PricingStrategyForm(const FormCallbacks& callbacks, QWidget* parent = nullptr);
    void setValues(const CollectionFormValues& values);
    [[nodiscard]] kv::ToggleSwitch* automaticSwitch() const { return automatic_; }
    [[nodiscard]] kv::TextField* customField() const { return custom_; }
    [[nodiscard]] QString summaryText() const;

private:
    struct IncludedRow {
        QWidget* widget;
        QLabel* title;
        QLabel* video;
        QLabel* price;
    };
    kv::ToggleSwitch* automatic_;
    kv::TextField* custom_;
    QLabel* total_;
    QLabel* bundle_;
    QLabel* savings_;
    QLabel* checkout_;
    QLabel* includedHeader_;
    double totalShown_ = 0;
    QVBoxLayout* included_;
    QList<IncludedRow> rows_;
};

// Publish: the review card, the status tiles and the featured marks.
class AdvancedSettingsForm : public QWidget {
public:
    explicit AdvancedSettingsForm(const FormCallbacks& callbacks, QWidget* parent = nullptr);
    void setValues(const CollectionFormValues& values);
    [[nodiscard]] QString reviewText() const;
    [[nodiscard]] QString readyText() const;
    [[nodiscard]] QString statusBadgeText() const;
    [[nodiscard]] const QList<StatusTile*>& statusTiles() const { return statusTiles_; }
    [[nodiscard]] kv::ToggleSwitch* trendingSwitch() const { return trending_; }
    [[nodiscard]] kv::ToggleSwitch* popularSwitch() const { return popular_; }

private:
    QList<QLabel*> reviewValues_;
    upload_parts::TintBox* statusBadge_;
    kv::IconView* statusIcon_;
    QLabel* statusText_;
    QList<StatusTile*> statusTiles_;
    kv::ToggleSwitch* trending_;
    kv::ToggleSwitch* popular_;
    QList<std::pair<kv::IconView*, QColor>> marks_;  // each mark's icon and its colour when on
    upload_parts::TintBox* readyBox_;
    kv::IconView* readyIcon_;
    QLabel* ready_;
};

// The statuses the Publish page offers, in its order, and how each reads.
[[nodiscard]] const QList<PosterStatus>& selectableStatuses();
[[nodiscard]] StatusTileLook statusLook(PosterStatus status);

}  // namespace collection_upload
