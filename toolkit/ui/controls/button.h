#pragma once

#include <QPushButton>

#include "toolkit/ui/theme/style_sheet.h"

namespace kv {

class ProgressRing;

// A themed push button (see ButtonVariant) that can show a small progress ring in place of
// its label while busy; a busy button ignores clicks.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(const QString& text, ButtonVariant variant = ButtonVariant::filled,
                    QWidget* parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return busy_; }
    // The label shown when not busy.
    void setLabel(const QString& text);
    [[nodiscard]] QString label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    bool busy_ = false;
    ProgressRing* ring_;
};

}  // namespace kv
