#pragma once

// The handler of push messages that arrive while the app is in the background. A host with
// push delivery runs it apart from the UI, so it prepares Firebase itself. The desktop has
// no push delivery: the handler is stored and never called.

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "platform/firebase/messaging/push_messaging.h"

using BackgroundMessageHandler = std::function<QCoro::Task<>(kv::firebase::RemoteMessage)>;

// Initialises the default Firebase app with the platform's own options, then logs the
// message's "type".
QCoro::Task<> _firebaseMessagingBackgroundHandler(kv::firebase::RemoteMessage message);

namespace BackgroundPush {

// Stores `handler` for a host that delivers background messages. Never fails.
void onBackgroundMessage(BackgroundMessageHandler handler);
// The stored handler; empty before registration.
[[nodiscard]] const BackgroundMessageHandler& handler();

}  // namespace BackgroundPush

// A background task's handler: gets the task's name and input data, answers success.
using BackgroundTaskHandler = std::function<QCoro::Task<bool>(QString taskName, QVariantMap input)>;

// The background-task entry point: hands `executeTask` (a scheduler's registration call)
// the one handler, which prepares the process (AppInit::fastInit) and runs the sync
// manager's batch upload. Nothing on this platform calls it.
void callbackDispatcher(const std::function<void(BackgroundTaskHandler)>& executeTask);
