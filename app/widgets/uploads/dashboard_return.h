#pragma once

#include <QVariant>

class QWidget;

// Where an upload screen goes when it is done: back to the dashboard that opened it, or a
// new dashboard in its place. Never a bare pop, which on a stack of one would leave the
// screen standing under a second dashboard or the window empty.
void returnToUploadDashboard(QWidget* screen, const QVariant& result = {});
