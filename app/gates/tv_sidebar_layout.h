#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/gates/nav_item.h"

class QHBoxLayout;
class TVFocusWrapper;

// The TV shells' layout: a side bar on the left, the body filling the rest. The bar is 70
// wide, and 250 while the pointer is over it or the focus is inside it (animated over
// 300 ms); expanded, its rows show their labels. Each row is a focus stop whose activation
// calls the on-select action with the row's index.
class TVSidebarLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedWidth = 70;
    static constexpr int kExpandedWidth = 250;
    static constexpr int kRowHeight = 50;

    TVSidebarLayout(int selectedIndex, NavItems items, std::function<void(int)> onSelect,
                    std::unique_ptr<QWidget> body, QWidget* parent = nullptr);
    ~TVSidebarLayout() override;

    [[nodiscard]] int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    [[nodiscard]] bool isExpanded() const { return expanded_; }
    [[nodiscard]] QWidget* bar() const { return bar_; }
    [[nodiscard]] QWidget* body() const { return body_; }
    // Row `index`'s focus stop.
    [[nodiscard]] TVFocusWrapper* row(int index) const;
    // Puts `body` beside the bar; the previous body is returned to the caller.
    std::unique_ptr<QWidget> replaceBody(std::unique_ptr<QWidget> body);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExpanded(bool expanded);
    void onFocusChanged(QWidget* old, QWidget* now);

    int selectedIndex_;
    NavItems items_;
    std::function<void(int)> onSelect_;
    QWidget* bar_;
    QWidget* logo_ = nullptr;
    QWidget* body_ = nullptr;
    QHBoxLayout* layout_;
    QList<TVFocusWrapper*> rows_;
    QVariantAnimation widthAnimation_;
    bool expanded_ = false;
    bool hovered_ = false;
    bool focusInside_ = false;
    QMetaObject::Connection focusConnection_;
};
