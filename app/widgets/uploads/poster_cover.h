#pragma once

// What a poster box of an upload form shows of its picked file: the picture scaled to cover
// the box and cut to it, centred. The file is decoded off the UI thread at the box's size
// (PosterThumbnails) and the pixmap made once; a new size scales the decoded picture again,
// and decodes anew only when the box has outgrown it. A child of the box it follows.

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

class PosterCover : public QObject {
    Q_OBJECT
public:
    explicit PosterCover(QWidget* box);

    // The file to show; empty for none. The same path again does nothing.
    void setPath(const QString& path);
    [[nodiscard]] const QString& path() const { return path_; }
    // Exactly the box's size (at its pixel ratio); null while there is no path, while the
    // first decode runs, and when the file is no image.
    [[nodiscard]] const QPixmap& pixmap() const { return pixmap_; }
    [[nodiscard]] bool isLoading() const {
        return !path_.isEmpty() && decoded_.isNull() && !failed_;
    }
    [[nodiscard]] bool failed() const { return failed_; }

signals:
    // The pixmap or the state changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QSize boxPixels() const;
    // Shows what is decoded at the box's size; decodes when that falls short.
    void refit();
    void adopt(const QImage& decoded, QSize askedFor);
    QCoro::Task<> fetch(QString path, QSize pixels, int generation);

    QWidget* box_;
    QString path_;
    int generation_ = 0;  // of the path
    bool fetching_ = false;
    bool failed_ = false;
    // The file's whole picture is decoded: a larger box cannot get more from it.
    bool whole_ = false;
    QImage decoded_;
    QPixmap pixmap_;
};
