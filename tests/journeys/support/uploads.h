#pragma once

// What the uploader's journeys share: the dj signed in to the upload shell, files made for
// the desktop's file dialog to pick, the dashboard's "Upload Content" sheet, and the
// dashboard's cards.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "app/screens/admin/upload/upload_card_delegate.h"
#include "tests/journeys/support/journey.h"

namespace kv::journey {

class UploadJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        ASSERT_TRUE(files.isValid());
    }

    // Launched, signed in as a new dj, on the upload dashboard.
    void signInDj() {
        launch();
        reachLogin();
        dj = makeAccount(QStringLiteral("uploader"), QStringLiteral("dj"));
        signIn(dj, QStringLiteral("AdminGate"));
        ASSERT_TRUE(waitFor(QStringLiteral("UploadScreen")));
        waitUntil([&] { return !showsText(QStringLiteral("Loading")); }, 10s);
    }

    // A poster of `size` in the journey's folder.
    QString makePoster(const QString& name, QSize size = QSize(600, 900)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        return path;
    }

    // A real video of `seconds` made by ffmpeg; `large` makes it about 3 MB a second (noise
    // does not compress), so that its upload takes a while over a slowed link.
    QString makeVideo(const QString& name, int seconds = 2, bool large = false) {
        const QString path = files.filePath(name);
        QProcess ffmpeg;
        const QString source = large ? QStringLiteral(
                                           "testsrc2=size=640x360:rate=25,"
                                           "noise=alls=60:allf=t")
                                     : QStringLiteral("testsrc2=size=320x240:rate=25");
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         source,
                         QStringLiteral("-t"),
                         QString::number(seconds),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-preset"),
                         QStringLiteral("ultrafast"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p")};
        if (large) args << QStringLiteral("-b:v") << QStringLiteral("24M");
        args << path;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    // A file of `bytes` (zeros) named `name`: no video, whatever its name says.
    QString makeJunk(const QString& name, const QByteArray& bytes = {}) {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The dashboard's "Upload Content", then the sheet's option `option`; waits for `route`.
    void openUploadForm(const QString& option, const QString& route) {
        click(waitFor(QStringLiteral("uploadFab")));
        click(waitFor(option));
        waitForRoute(route);
        settle(500ms);
    }

    // The dashboard's card titled `title` (as the card writes it, title-cased), or invalid.
    QModelIndex dashboardCard(const QString& title) {
        auto* view = qobject_cast<QAbstractItemView*>(find(QStringLiteral("uploadList")));
        if (!view) view = qobject_cast<QAbstractItemView*>(find(QStringLiteral("uploadGrid")));
        if (!view) return {};
        return row<UploadCell>(view, [&](const UploadCell& cell) {
            return cell && cell->title.compare(title, Qt::CaseInsensitive) == 0;
        });
    }

    // The objects the store received, as devcloud logged their uploads.
    int storedUploads() {
        return admin("GET", QStringLiteral("/uploads"))
            .value(QStringLiteral("uploads"))
            .toArray()
            .size();
    }

    Account dj;
    QTemporaryDir files;
};

}  // namespace kv::journey
