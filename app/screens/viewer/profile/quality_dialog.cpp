/*
 * Offers a list of quality settings as radio buttons and hands the pick back to a coroutine. ask()
 * shows the dialog and waits; a click goes through choose(), which pops the navigator with the
 * value as an int, and ask() turns that back into the enum. choices_ and values_ run in parallel,
 * so one index serves both.
 */
#include "app/screens/viewer/profile/quality_dialog.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"

QualityDialog::QualityDialog(const QString& title, QList<QualitySetting> values,
                             QualitySetting current, QWidget* parent)
    : QWidget(parent), title_(title), values_(std::move(values)), current_(current) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(4);
    auto* heading = new QLabel(title_, this);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    column->addWidget(heading);
    column->addSpacing(8);
    for (const QualitySetting value : values_) {
        auto* choice = new QRadioButton(QString::fromLatin1(enumName(value)), this);
        // If the current value is not in the list, such as Auto among the download values, no
        // button starts marked.
        choice->setChecked(value == current_);
        choice->setMinimumHeight(40);
        // A click on the marked value leaves it marked: QRadioButton never unchecks itself.
        connect(choice, &QRadioButton::clicked, this, [this, value] { choose(value); });
        column->addWidget(choice);
        choices_.append(choice);
    }
}

QRadioButton* QualityDialog::choice(QualitySetting value) const {
    const qsizetype at = values_.indexOf(value);
    return at < 0 ? nullptr : choices_.at(at);
}

// Picking the current value again does nothing and leaves the dialog open. Any other pick closes
// it at once, with no separate confirm step.
void QualityDialog::choose(QualitySetting value) {
    if (value == current_) return;
    if (kv::Navigator* navigator = kv::Navigator::of(this))
        navigator->pop(QVariant::fromValue(static_cast<int>(value)));
}

QList<QualitySetting> QualityDialog::downloadValues() {
    return {QualitySetting::low, QualitySetting::medium, QualitySetting::high,
            QualitySetting::ultraHd};
}

QList<QualitySetting> QualityDialog::streamValues() {
    return {QualitySetting::Auto, QualitySetting::low, QualitySetting::medium, QualitySetting::high,
            QualitySetting::ultraHd};
}

QCoro::Task<std::optional<QualitySetting>> QualityDialog::ask(QWidget* context, QString title,
                                                              QList<QualitySetting> values,
                                                              QualitySetting current) {
    // Builder and task are named: a temporary with captures inside a co_await expression
    // is destroyed twice by GCC 12.
    kv::ScreenBuilder builder = [title, values,
                                 current](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
        return std::make_unique<QualityDialog>(title, values, current);
    };
    auto dialogTask = kv::showDialog(context, std::move(builder));
    const QVariant chosen = co_await std::move(dialogTask);
    // An invalid variant means the dialog closed without a pick. Validity is tested rather than
    // the number, so an enumerator equal to 0 still counts as a choice.
    if (!chosen.isValid()) co_return std::nullopt;
    co_return static_cast<QualitySetting>(chosen.toInt());
}
