#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/widgets/image_type.h"
#include "platform/images/image_fit.h"

class QSvgRenderer;

namespace kv {
class ImageStore;
}

// Shows one image from a source text: a web address (through a named image store), an SVG
// asset, a local file URI or a raster asset. A web image shows a small progress box while
// it loads and the error image when it cannot be loaded. Raster images are decoded at the
// size they are drawn at, off the UI thread. The widget handles no taps.
class CustomImageWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDefaultErrorImage = "assets/images/broken-image.webp";

    struct Options {
        QString source;
        std::optional<qreal> height{};  // infinity fills the space available
        std::optional<qreal> width{};
        kv::ImageFit fit = kv::ImageFit::none;
        QString errorImage = QString::fromLatin1(kDefaultErrorImage);
        std::optional<Qt::Alignment> alignment{};
        kv::ImageStore* store = nullptr;  // the cache's default store when null
        QString semanticLabel{};
        qreal cornerRadius = 0;  // rounds the widget's corners, the image's and any stand-in's
    };

    enum class State { loading, shown, failed };

    explicit CustomImageWidget(Options options, QWidget* parent = nullptr);
    ~CustomImageWidget() override;

    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] ImageType kind() const { return kind_; }
    [[nodiscard]] State state() const { return state_; }
    // True while the error image stands in for a web image that failed.
    [[nodiscard]] bool showsErrorImage() const { return showsError_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void stateChanged(State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    QCoro::Task<> loadNetwork(QUrl url, kv::ImageStore* store);
    QCoro::Task<> decodeInto(QString path, QSizeF box, kv::ImageFit fit, qreal dpr, int generation);
    void showFile(const QString& path);
    void setState(State state);
    void decode();
    [[nodiscard]] QSizeF naturalSize() const;
    [[nodiscard]] QRectF imageRect(const QSizeF& natural) const;
    [[nodiscard]] qreal ratio() const;

    Options options_;
    ImageType kind_;
    State state_ = State::loading;
    bool showsError_ = false;
    QString rasterPath_;  // the file or resource decoded for display
    QSize sourceSize_;
    QPixmap pixmap_;
    QSize decodedFor_;
    int decodeGeneration_ = 0;
    std::unique_ptr<QSvgRenderer> svg_;
    QVariantAnimation progress_;
};
