#pragma once

#include <QWidget>
#include <functional>

// The sheet that offers the three upload screens: a drag handle, "Upload New Content" with
// its subtitle, and one tile each for a movie, a series and a collection. A tap on a tile
// closes the sheet's route first and then runs the tile's callback.
class UploadActionSheetWidget : public QWidget {
    Q_OBJECT
public:
    UploadActionSheetWidget(std::function<void()> onUploadMovie,
                            std::function<void()> onCreateSeries,
                            std::function<void()> onCreateCollection, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
