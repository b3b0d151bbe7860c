/*
 * Reads the JSON table of access cases into AccessCase records and turns a case's symbolic expiry
 * into a real moment. Trouble is reported as a test failure rather than an exception, and a file
 * that cannot be opened or parsed gives an empty list. The expiry stays symbolic until expiryAt()
 * is handed the test's own clock, so the table holds no dates that could go stale.
 */
#include "tests/app/support/access_cases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/models/enum_parser.h"

namespace kv::test {

std::optional<QDateTime> AccessCase::expiryAt(const QDateTime& now) const {
    switch (expiry) {
        case Expiry::absent:
            return std::nullopt;
        case Expiry::future:
            return now.addDays(1);
        case Expiry::past:
            return now.addDays(-1);
    }
    // No enumerator gets this far; the line gives the function a result on every path.
    return std::nullopt;
}

QList<AccessCase> accessCases() {
    QFile file(QStringLiteral(KV_ACCESS_CASES));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << KV_ACCESS_CASES;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << KV_ACCESS_CASES << ": " << error.errorString().toStdString();
        return {};
    }
    QList<AccessCase> cases;
    for (const QJsonValue& value : doc.object().value("cases").toArray()) {
        const QJsonObject o = value.toObject();
        AccessCase c;
        c.name = o.value("name").toString();
        const QString status = o.value("status").toString();
        c.status = EnumParser::parse(status, enumValues<PosterStatus>(), PosterStatus::draft);
        // Turning the parsed value back into its name catches a misspelt status: had it become
        // draft, "draft" would differ from the text. Loading goes on after the failure.
        EXPECT_EQ(enumName(c.status), status) << c.name.toStdString();
        c.price = o.value("price").toInteger();
        // A missing or null purchase is not a string, so the optional stays empty.
        if (o.value("purchase").isString())
            c.purchase = EnumParser::parse(o.value("purchase").toString(),
                                           enumValues<PurchaseStatus>(), PurchaseStatus::failed);
        c.isPremium = o.value("isPremium").toBool();
        const QString expiry = o.value("expiry").toString();
        // Anything but "future" or "past", a missing key included, means absent.
        c.expiry = expiry == "future" ? AccessCase::Expiry::future
                   : expiry == "past" ? AccessCase::Expiry::past
                                      : AccessCase::Expiry::absent;
        c.access = o.value("access").toBool();
        c.quickSheet = o.value("quickSheet").toBool();
        cases.append(c);
    }
    // Without this, a table with no "cases" array would let a test that loops over the list pass
    // having checked nothing.
    EXPECT_FALSE(cases.isEmpty()) << KV_ACCESS_CASES;
    return cases;
}

}  // namespace kv::test
