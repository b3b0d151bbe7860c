#pragma once

// One publish of a series, whole or not at all. Every file goes first (the poster, the
// trailer, each episode's video), then the documents, the series' own last (in one commit
// for most series), so that a viewer never finds the series before all of it is there.
// When a step fails, what this publish sent is taken back, documents and objects, as far as
// it can be (what cannot be removed is logged; when the documents cannot be, the files stay
// with them), and the failure is passed on.
//
// The ids come from the form: the series id its screen keeps and the seasons' and episodes'
// own. Publishing the same form again writes the same documents and object keys, so at most
// one series results.
//
// The publish belongs to `owner` (the screen). Once the owner is gone it stops after its
// current wait and removes nothing; a document write under way still completes, since the
// publish holds its own share of the Firestore service.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/ui/upload_progress.h"
#include "app/screens/admin/series_upload/series_upload_rules.h"

class DirectUploadService;
class FirestoreService;

namespace series_upload {

// What the screen shows of a publish; called only while the owner lives.
struct PublishHooks {
    std::function<void(const QString& status)> status;
    std::function<void(const UploadProgress&)> posterProgress;
    std::function<void(const UploadProgress&)> clipProgress;
    // Reports while the episode's video goes up; nullopt and its duration once it is in.
    std::function<void(const QString& seasonId, const QString& episodeId,
                       std::optional<UploadProgress> progress, const QString& duration)>
        episodeProgress;
};

struct SeriesPublish {
    SeriesFormValues values;  // as they passed the checks
    QString seriesId;
    QString uploaderId;
    QPointer<QObject> owner;
    DirectUploadService* upload = nullptr;  // the owner's: used only while the owner lives
    std::shared_ptr<FirestoreService> firestore;
    PublishHooks hooks;
};

// The series record once the whole series is written (nullopt when the owner went away
// first); fails with the first failure, after the clean-up.
QCoro::Task<std::optional<Series>> publishWholeSeries(SeriesPublish publish);

}  // namespace series_upload
