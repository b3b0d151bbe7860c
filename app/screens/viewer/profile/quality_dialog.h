#pragma once

// The single-choice list of a quality preference, as a dialog without buttons. Choosing
// another value closes the dialog with it; the marked value does nothing; the barrier closes
// it without a change.

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "app/models/ui/app_settings.h"

class QRadioButton;

class QualityDialog : public QWidget {
    Q_OBJECT
public:
    QualityDialog(const QString& title, QList<QualitySetting> values, QualitySetting current,
                  QWidget* parent = nullptr);

    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] const QList<QualitySetting>& values() const { return values_; }
    [[nodiscard]] QualitySetting current() const { return current_; }
    [[nodiscard]] QRadioButton* choice(QualitySetting value) const;

    // What "Download Quality" offers (no auto) and what "Stream Quality" offers (all five).
    [[nodiscard]] static QList<QualitySetting> downloadValues();
    [[nodiscard]] static QList<QualitySetting> streamValues();

    // Opens the dialog over `context`'s root navigator; gives the value chosen, nothing when
    // it was dismissed.
    static QCoro::Task<std::optional<QualitySetting>> ask(QWidget* context, QString title,
                                                          QList<QualitySetting> values,
                                                          QualitySetting current);

private:
    void choose(QualitySetting value);

    QString title_;
    QList<QualitySetting> values_;
    QualitySetting current_;
    QList<QRadioButton*> choices_;
};
