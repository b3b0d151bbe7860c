#pragma once

// The payment screen over real parts: the Authentication emulator, a devcloud namespace of
// the test's own (its backend stand-in sends the STK push and writes the result document
// after its delay), boxes in a temporary folder and the app scope's holders, in a shown
// window with a navigator and a messenger.

#include <QJsonObject>
#include <memory>

#include "app/models/ui/purchase_item_summary.h"
#include "app/providers/user/payment_follower.h"
#include "app/screens/viewer/payment/payment_screen.h"
#include "tests/app/screens/app/auth_screen_fixture.h"

namespace kv::test {

class PaymentCloudFixture : public AuthScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A signed-in viewer whose record and purchases the holders hold.
    firebase::AuthUser viewer(const QString& phone = {});
    // A window whose first route is a blank page, with the payment screen pushed on it.
    PaymentScreen* openPayment(const PurchaseItemSummary& summary, QSize size = QSize(420, 900));
    void openBlank(QSize size = QSize(420, 900));
    // The payment screen on top, or null.
    [[nodiscard]] PaymentScreen* payment() const { return top<PaymentScreen>(); }
    // Types the nine digits and presses pay; waits until the backend answered.
    void pay(const QString& digits);
    // The result document the backend would write, written now with `fields` beside the
    // status.
    void writeResult(const QString& checkoutId, const QString& status,
                     const QJsonObject& fields = {});
    // The fields the backend writes for a checkout of `summary`: its item id and amount.
    static QJsonObject resultFields(const PurchaseItemSummary& summary);
    // The result document's fields as plain JSON.
    QJsonObject resultOf(const QString& checkoutId);
    // Fields of a document of the test's user as plain JSON (empty when missing).
    QJsonObject document(const QString& path);
    int requestsTo(const QString& path);
    // The reads of checkout `checkoutId`'s result document served so far.
    int resultReads(const QString& checkoutId);
    // The open success dialog's route, or null.
    [[nodiscard]] int dialogCount() const;
    PaymentFollower& follower();

    static PurchaseItemSummary movie(const QString& id, qint64 price = 150);
    static PurchaseItemSummary plan(bool flashSale);

    QString uid;
    // Successes the follower stored since the first viewer().
    int recordedCount = 0;

private:
    bool countingRecords_ = false;
};

}  // namespace kv::test
