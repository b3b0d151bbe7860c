#pragma once

// "/movie-upload-screen": one movie's upload form (media, details, pricing), a progress
// sidebar on wide windows and "Save Draft" / "Publish Movie". Publishing checks the form,
// takes a snapshot of the checked values, sends the poster and then the video to the object
// store, probes the video's duration and publishes the movie through the movies holder;
// then it confirms, clears the unsaved mark and returns to the upload dashboard. A publish
// that fails deletes the files it sent; once the movie is published, a step on this machine
// that fails (the box, the draft) is a warning, never a failure to retry. A picked video
// whose duration cannot be read is refused. The latest saved movie draft is restored when
// the screen opens.
//
// The screen owns its upload service: closing it mid-publish ends the running upload with
// it, and nothing after a wait touches the screen once it is gone.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/layout/responsive_layout.h"
#include "app/core/screen_context.h"
#include "app/models/ui/upload_progress.h"
#include "app/screens/admin/movie_upload/movie_upload_rules.h"

class DirectUploadService;
class MediaUploadForm;
class MovieDetailsForm;
class PricingAndVisibilityForm;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class UploadProgressCard;
namespace kv {
class Button;
class IconView;
}  // namespace kv

class MovieUploadScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTitleCheckDelay{800};
    static constexpr int kSidebarWidth = 300;

    explicit MovieUploadScreen(QWidget* parent = nullptr);
    ~MovieUploadScreen() override;

    // The form as it is now.
    [[nodiscard]] movie_upload::MovieFormValues values() const;
    [[nodiscard]] bool hasUnsavedChanges() const { return unsaved_; }
    [[nodiscard]] bool isUploading() const { return uploading_; }
    [[nodiscard]] bool isCheckingTitle() const { return checkingTitle_; }
    [[nodiscard]] QString titleError() const { return titleError_; }
    // Duplicate checks started and not finished yet.
    [[nodiscard]] int pendingTitleChecks() const { return pendingTitleChecks_; }
    [[nodiscard]] QString statusText() const { return statusText_; }
    [[nodiscard]] ResponsiveLayout::Kind layoutKind() const { return kind_; }
    [[nodiscard]] std::optional<UploadProgress> posterProgress() const { return posterProgress_; }
    [[nodiscard]] std::optional<UploadProgress> videoProgress() const { return videoProgress_; }

    void _onTitleChanged();
    void _validateTitle(const QString& text);
    QCoro::Task<> _publishMovie();
    QCoro::Task<> _saveDraft();
    // True for "Discard".
    QCoro::Task<bool> _showUnsavedChangesDialog();
    // The back arrow: asks first when there are unsaved changes, then leaves for the
    // upload dashboard.
    QCoro::Task<> _goBack();
    void _showErrorSnackBar(const QString& message);

    [[nodiscard]] MediaUploadForm* mediaForm() const { return media_; }
    [[nodiscard]] MovieDetailsForm* detailsForm() const { return details_; }
    [[nodiscard]] PricingAndVisibilityForm* pricingForm() const { return pricing_; }
    [[nodiscard]] UploadProgressCard* progressCard() const { return progress_; }
    [[nodiscard]] kv::Button* saveDraftButton() const { return saveDraft_; }
    [[nodiscard]] kv::Button* publishButton() const { return publish_; }
    [[nodiscard]] QToolButton* backButton() const { return back_; }
    [[nodiscard]] QWidget* unsavedBadge() const { return unsavedBadge_; }
    [[nodiscard]] QWidget* sidebar() const { return sidebar_; }
    // The sidebar's marks: "Media", "Details", "Pricing", "Ready".
    [[nodiscard]] bool isStepDone(const QString& step) const;

signals:
    // After every change of the screen's state.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUnsaved();
    void setStatusText(const QString& text);
    void clearProgress();
    // Puts every state value into the sections and the chrome.
    void refresh();
    void applyLayout();
    void restoreLatestDraft();
    void showConfirmation(const QString& message);

    ScreenContext& app_;
    std::unique_ptr<DirectUploadService> uploads_;

    QString posterPath_;
    QString videoPath_;
    QStringList genres_;
    ContentRating rating_ = ContentRating::pg;
    VideoQuality quality_ = VideoQuality::hd_720p;
    PosterStatus status_ = PosterStatus::draft;
    QString titleError_;
    bool checkingTitle_ = false;
    int pendingTitleChecks_ = 0;
    bool uploading_ = false;
    std::optional<UploadProgress> posterProgress_;
    std::optional<UploadProgress> videoProgress_;
    QString statusText_;
    bool unsaved_ = false;
    // The key of this form's kept draft: the restored one's, or made on the first save.
    QString draftKey_;
    bool guarded_ = false;
    ResponsiveLayout::Kind kind_ = ResponsiveLayout::Kind::mobile;
    bool laidOut_ = false;

    QToolButton* back_ = nullptr;
    QWidget* unsavedBadge_ = nullptr;
    QHBoxLayout* bodyRow_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* sidebarProgressSlot_ = nullptr;
    QWidget* sidebarDivider_ = nullptr;
    QWidget* sidebarLine_ = nullptr;
    QWidget* formColumn_ = nullptr;
    QVBoxLayout* topSlot_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    QVBoxLayout* sidePanelSlot_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MediaUploadForm* media_ = nullptr;
    MovieDetailsForm* details_ = nullptr;
    PricingAndVisibilityForm* pricing_ = nullptr;
    UploadProgressCard* progress_ = nullptr;
    kv::Button* saveDraft_ = nullptr;
    kv::Button* publish_ = nullptr;
    QList<std::pair<kv::IconView*, QLabel*>> steps_;
};
