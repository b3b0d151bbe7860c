#pragma once

#include <QVariant>

class QWidget;
namespace kv {
class Route;
}

// Where an upload screen goes when it is done: back to the route under it (the dashboard or
// the shell that opened it), or a new dashboard in its place when it stands alone. Never a bare
// pop, which on a stack of one would leave the screen standing under a second dashboard or the
// window empty. Answers the dashboard's route (null without a navigator): a message about the
// upload belongs there, since the screen's own snack bars go with it.
kv::Route* returnToUploadDashboard(QWidget* screen, const QVariant& result = {});
