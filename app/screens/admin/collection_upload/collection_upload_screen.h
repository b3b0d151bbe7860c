#pragma once

// "/collection-upload-screen": assembles a collection over five steps (Details, DJ & Genre,
// Movies, Pricing, Publish) and publishes it: for each movie its poster and its video go to
// the object store and the video's length is probed, then one collection record goes
// through CollectionsProvider. Nothing is sent before "Publish Collection"; a publish that
// fails deletes what it sent, and one whose record was written is a success, a step on this
// machine that failed after it a warning. A picked video whose duration cannot be read is
// refused.
//
// Leaving during a publish abandons what is not yet sent: the uploads belong to the screen.

#include <QCoroTask>
#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/models/ui/upload_progress.h"
#include "app/screens/admin/collection_upload/collection_forms.h"
#include "app/screens/admin/collection_upload/collection_progress_card.h"
#include "app/screens/admin/collection_upload/collection_upload_rules.h"
#include "app/widgets/uploads/step_upload_screen.h"

class QProgressBar;
class QTabBar;

namespace kv {
class Button;
}  // namespace kv

class CollectionUploadScreen : public StepUploadScreen {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 300;
    static constexpr int kStepsHeight = 100;

    explicit CollectionUploadScreen(QWidget* parent = nullptr);
    ~CollectionUploadScreen() override;

    [[nodiscard]] const collection_upload::CollectionFormValues& values() const { return values_; }
    [[nodiscard]] int currentStep() const { return step_; }
    [[nodiscard]] bool isStepComplete(int step) const;

    void goToStep(int step);
    void nextStep();
    void previousStep();

    // The entry and pricing operations of the Movies and Pricing pages.
    void addMovieEntry();
    void updateMovieEntry(int index, const MovieUploadData& entry);
    void removeMovieEntry(int index);
    void setAutomaticPricing(bool on);
    void setBundlePrice(double price);
    QCoro::Task<> pickPoster(int index);
    QCoro::Task<> pickVideo(int index);

    // Checks, then uploads the entries as they were when the checks passed.
    QCoro::Task<> publishCollection();
    // Empties the form for another collection.
    void resetForm();

    [[nodiscard]] collection_upload::CollectionDetailsForm* detailsForm() const { return details_; }
    [[nodiscard]] collection_upload::DjManagementForm* djForm() const { return dj_; }
    [[nodiscard]] collection_upload::MovieSelectionForm* moviesForm() const { return movies_; }
    [[nodiscard]] collection_upload::PricingStrategyForm* pricingForm() const { return pricing_; }
    [[nodiscard]] collection_upload::AdvancedSettingsForm* publishForm() const { return publish_; }
    [[nodiscard]] QTabBar* stepTabs() const { return tabs_; }
    [[nodiscard]] kv::Button* mainButton() const { return buttons_.main; }
    // The progress card the current layout shows: above the pages, beside them, or in the
    // sidebar.
    [[nodiscard]] collection_upload::CollectionProgressCard* progressCard() const;
    [[nodiscard]] QString progressText() const;

signals:
    // Each new status line of a publish run, in order.
    void statusChanged(const QString& status);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildSidebar();
    QWidget* buildBottomBar();
    void updateAutomaticPricing();
    void refresh() override;
    void refreshChrome();
    void refreshProgress() override;
    void setStatus(const QString& text);
    void setEntryFile(const QString& entryId, bool poster, const QString& path);
    QCoro::Task<> showSuccessDialog(int count);

    collection_upload::CollectionFormValues values_;
    collection_upload::FormCallbacks callbacks_;
    int step_ = 0;
    // Progress of the entries being published, in their order.
    QList<collection_upload::EntryProgress> progress_;

    QProgressBar* stepBar_ = nullptr;
    collection_upload::CollectionDetailsForm* details_ = nullptr;
    collection_upload::DjManagementForm* dj_ = nullptr;
    collection_upload::MovieSelectionForm* movies_ = nullptr;
    collection_upload::PricingStrategyForm* pricing_ = nullptr;
    collection_upload::AdvancedSettingsForm* publish_ = nullptr;
    collection_upload::CollectionProgressCard* sidebarCard_ = nullptr;
    collection_upload::CollectionProgressCard* topCard_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    collection_upload::CollectionProgressCard* sideCard_ = nullptr;
};
