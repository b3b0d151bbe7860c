#pragma once

// Firebase Cloud Messaging as a platform plugin. The desktop host registers none, so a
// lookup throws MissingPluginException; a host with push delivery provides this interface.

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/firebase/core/subscription.h"

namespace kv::firebase {

// A push message as it reaches the app: its data map, every value a text.
struct RemoteMessage {
    QString messageId;
    QMap<QString, QString> data;
};

enum class PushAuthorization { authorized, denied, provisional, notDetermined };

class PushMessaging {
public:
    static constexpr const char* kInterfaceName = "Firebase Messaging";
    virtual ~PushMessaging() = default;

    using MessageCallback = std::function<void(const RemoteMessage&)>;

    // Asks the user to let the app show notifications; gives the answer.
    virtual QCoro::Task<PushAuthorization> requestPermission() = 0;

    // Messages that arrive while the app runs. Callbacks run on `context`'s thread while it
    // lives and the subscription is held.
    virtual Subscription onMessage(QObject* context, MessageCallback callback) = 0;
    // Messages whose notification the user tapped to open the app.
    virtual Subscription onMessageOpenedApp(QObject* context, MessageCallback callback) = 0;
};

}  // namespace kv::firebase
