#pragma once

// What the three details screens share around their page: the route argument (read once,
// when the screen is first shown; without one the screen hands over to its listing), the
// loading indicator while the title is not in its holder's current list (and the single
// exit then), the narrow and wide pages chosen by the window's size, the Play and Buy press
// gates, and the rebuild when the user record changes or the screen becomes the top route
// again (after the payment or player route closes).

#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/widgets/details/details_exit.h"
#include "app/widgets/details/details_page.h"
#include "app/widgets/details/press_gate.h"

class QStackedLayout;
class ResponsiveLayout;

class DetailsScreen : public QWidget {
    Q_OBJECT
public:
    ~DetailsScreen() override;

    // Reads the holders again and shows what they hold now.
    void refresh();

    // The route argument; nullopt before the screen is shown or without one.
    [[nodiscard]] std::optional<QString> titleId() const { return id_; }
    [[nodiscard]] bool showsLoading() const;
    [[nodiscard]] ResponsiveLayout* responsive() const { return layout_; }
    // The shown layout's page; null while loading.
    [[nodiscard]] DetailsPage* page() const;

protected:
    DetailsScreen(QString fallbackRoute, QWidget* parent);

    // Takes the title `id` from its holder; false when the current list lacks it.
    virtual bool lookUp(const QString& id) = 0;
    virtual std::unique_ptr<DetailsPage> makePage(DetailsPage::Form form) = 0;
    // Gives `page` the content of the title last looked up.
    virtual void fill(DetailsPage& page) = 0;
    // Once, when the argument has been taken.
    virtual void started() {}

    // The actions every page has: back pops the route.
    [[nodiscard]] DetailsActions baseActions();
    // Pushes a route without waiting (a related title's details).
    void push(const QString& route, const QVariant& argument);

    void showEvent(QShowEvent* event) override;

    ScreenContext& app_;
    PressGate playGate_;
    PressGate buyGate_;

private:
    QString fallbackRoute_;
    QStackedLayout* stack_;
    QWidget* loading_;
    ResponsiveLayout* layout_;
    DetailsExit exit_;
    bool hasArgument_ = false;
    std::optional<QString> id_;
};
