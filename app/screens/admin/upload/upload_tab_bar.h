#pragma once

#include <QTabBar>

// The dashboard's tab bar: the labels on the page's surface, the selected one in the
// primary colour over a 3-pixel indicator, a hairline under all of them.
class UploadTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit UploadTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};
