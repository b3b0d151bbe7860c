#pragma once

// The details screens over real parts: the Authentication emulator and devcloud (a seeded
// catalogue synced into boxes in a temporary folder, signing through its backend), the
// app's own route table, and a recording toast channel. Each screen is pushed over the
// movies listing, so that it always has a route below it to go back to.

#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/identity/purchases.h"
#include "app/models/identity/users.h"
#include "app/services/sign_service.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/app/support/public_bucket.h"
#include "toolkit/ui/messenger/toast.h"

class DetailsPage;

namespace kv::test {

// The toasts shown, in order.
class RecordingToasts : public ToastPlugin {
public:
    void show(const ToastRequest& request) override { messages.append(request.message); }
    void cancel() override {}
    QStringList messages;
};

class DetailsFixture : public AuthScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Seeds devcloud's catalogue (with generated posters when `media`) and syncs it into
    // the boxes and holders.
    void seedCatalogue(int movies, int series, int collections, bool media = false);
    // A signed-in viewer whose user, viewing and purchase records the holders hold.
    firebase::AuthUser viewer();
    // Replaces the user record (premium flag and expiry).
    void setPremium(bool isPremium, std::optional<QDateTime> expiry = std::nullopt);
    // A purchase record of `itemId` in the purchases holder.
    void purchase(const QString& itemId, PurchaseStatus status, MediaItemType type);
    // A viewing record of the signed-in viewer in devcloud, then the holder re-read.
    void savedPosition(const QString& mediaId, const QString& kind, qint64 positionMs);

    // "/movies-screen" as the first route of a window of `size`, then `route` with `argument`
    // above it; waits until the pushed route is on top.
    void openDetails(const QString& route, const QVariant& argument, QSize size = QSize(420, 860));
    // Pushes `route` on the navigator without waiting.
    void push(const QString& route, const QVariant& argument = {});
    // The route names, bottom first.
    [[nodiscard]] QStringList routeNames() const;
    // The top route's name.
    [[nodiscard]] QString topName() const;
    // Writes the window to <snapshots>/<name>.png.
    void snapshot(const QString& name);
    // In the light and the dark theme, opens the title narrow (420 x 860) and wide
    // (1300 x 900) with `open`, which answers its page, and once the header image has loaded
    // writes "<kind>-details-<narrow|wide>-<light|dark>" of the window and "...-page" of the
    // whole page, the rows below the fold included.
    void snapshotFormsAndThemes(const QString& kind,
                                const std::function<DetailsPage*(QSize)>& open);

    // The text of `page`'s label named `name`; "(none)" without one.
    [[nodiscard]] static QString labelText(const QWidget* page, const char* name);
    // The texts of `page`'s facts, in order.
    [[nodiscard]] static QStringList factTexts(const QWidget* page);

    std::unique_ptr<SignService> signing;
    std::shared_ptr<RecordingToasts> toasts;
    firebase::AuthUser user;

private:
    std::optional<PublicBucketOverride> bucket_;
};

}  // namespace kv::test
