#pragma once

// "/series-upload-screen": composes a series on four tabs (Details, Seasons, Pricing,
// Publish) and publishes it whole (series_publisher.h): the poster, the trailer and every
// episode video go to the object store one after another, then the season and episode
// documents and the series' own last. A failed publish takes back what it sent, and
// publishing again uses the same series id, so one form makes one series at most. Nothing
// is sent before "Publish"; "Save Draft" keeps the form in UploadDraftProvider, and a kept
// draft comes back the next time the screen opens.
//
// Leaving during a publish abandons what is not yet sent: the uploads belong to the screen.
// A document write under way completes: the publish holds the Firestore service.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/screens/admin/series_upload/series_upload_rules.h"
#include "app/services/firestore_service.h"
#include "app/widgets/uploads/step_upload_screen.h"

class QLabel;
class QToolButton;

namespace kv {
class Button;
class Form;
}  // namespace kv

namespace series_upload {
class PricingConfigurationForm;
class SeasonManagementForm;
class SeriesDetailsForm;
class SeriesPublishingForm;
class UploadProgressBox;
}  // namespace series_upload

class SeriesUploadScreen : public StepUploadScreen {
    Q_OBJECT
public:
    enum Tab { detailsTab, seasonsTab, pricingTab, publishTab };
    static constexpr int kSidebarWidth = 300;
    static constexpr QSize kPosterMaxSize{1080, 1620};

    explicit SeriesUploadScreen(QWidget* parent = nullptr);
    ~SeriesUploadScreen() override;

    [[nodiscard]] const series_upload::SeriesFormValues& values() const { return values_; }
    // The id the series is published under, the same for every attempt of this form.
    [[nodiscard]] QString seriesId() const { return seriesId_; }
    // Whether the sidebar shows the step (a Tab) as done.
    [[nodiscard]] bool stepTicked(int step) const;
    [[nodiscard]] series_upload::Completion completion() const;
    [[nodiscard]] int currentTab() const;
    void goToTab(int tab, bool animate = false);

    QCoro::Task<> pickPoster();
    QCoro::Task<> pickClip();
    // The season and episode operations of the Seasons tab.
    void addSeason();
    void updateSeason(const series_upload::SeasonData& season);
    void deleteSeason(const QString& seasonId);
    void addEpisode(const QString& seasonId);
    void updateEpisode(const QString& seasonId, const series_upload::EpisodeData& episode);
    void deleteEpisode(const QString& seasonId, const QString& episodeId);
    void uploadEpisodeVideo(const QString& seasonId, const QString& episodeId, const QString& path);

    QCoro::Task<> publishSeries();
    QCoro::Task<> saveDraft();

    [[nodiscard]] series_upload::SeriesDetailsForm* detailsForm() const { return details_; }
    [[nodiscard]] series_upload::SeasonManagementForm* seasonsForm() const { return seasons_; }
    [[nodiscard]] series_upload::PricingConfigurationForm* pricingForm() const { return pricing_; }
    [[nodiscard]] series_upload::SeriesPublishingForm* publishingForm() const {
        return publishing_;
    }
    [[nodiscard]] QLabel* completionLabel() const { return completionLabel_; }
    [[nodiscard]] kv::Button* floatingAddSeason() const { return fab_; }
    [[nodiscard]] kv::Button* nextButton() const { return buttons_.main; }
    [[nodiscard]] QToolButton* saveButton() const { return save_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildSidebar();
    QWidget* buildBottomBar();
    // Shows the state: the pages, the completion, the buttons, the progress.
    void refresh() override;
    void refreshChrome();
    void refreshProgress() override;
    void setStatus(const QString& text);
    void setEpisodeProgress(const QString& seasonId, const QString& episodeId,
                            std::optional<UploadProgress> progress, const QString& duration = {});
    [[nodiscard]] MediaPicker& picker() { return *picker_; }

    series_upload::SeriesFormValues values_;
    QString draftKey_;
    QString seriesId_;
    std::optional<UploadProgress> posterProgress_;
    std::optional<UploadProgress> clipProgress_;

    // Shared with each publish, whose writes may outlive the screen.
    std::shared_ptr<FirestoreService> firestore_ = std::make_shared<FirestoreService>();

    QToolButton* save_ = nullptr;
    kv::Form* form_ = nullptr;
    series_upload::SeriesDetailsForm* details_ = nullptr;
    series_upload::SeasonManagementForm* seasons_ = nullptr;
    series_upload::PricingConfigurationForm* pricing_ = nullptr;
    series_upload::SeriesPublishingForm* publishing_ = nullptr;
    QLabel* completionLabel_ = nullptr;
    class QProgressBar* completionBar_ = nullptr;
    series_upload::UploadProgressBox* topProgress_ = nullptr;
    series_upload::UploadProgressBox* sideProgress_ = nullptr;
    kv::Button* fab_ = nullptr;
};
