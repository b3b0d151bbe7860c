#pragma once

// Keeps a Play or Buy button from starting its flow twice: a press while the flow runs is
// ignored. The flow runs from begin() until end(), or, once it has pushed its route with
// pushHeld, until that route closes, so a double press never opens two players or two
// payment screens.

#include <QString>
#include <QVariant>
#include <memory>

class QWidget;

class PressGate {
public:
    [[nodiscard]] bool busy() const { return *busy_; }
    // Starts a flow; false (and nothing started) while one runs.
    [[nodiscard]] bool begin();
    void end() { *busy_ = false; }
    // Pushes `route` on `from`'s navigator and ends the flow when that route closes (at
    // once when there is no navigator). The gate may be destroyed before then.
    void pushHeld(QWidget* from, const QString& route, const QVariant& argument = {});

private:
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};
