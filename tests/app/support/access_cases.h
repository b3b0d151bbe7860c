#pragma once

// The cases of the access rule, from tests/app/providers/user/access_cases.json: one table that
// the client's rule and devcloud's signing routes are both held to.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/identity/identity_enums.h"
#include "app/models/posters/poster_enums.h"

namespace kv::test {

struct AccessCase {
    enum class Expiry { absent, future, past };

    QString name;
    PosterStatus status = PosterStatus::Public;
    qint64 price = 0;
    std::optional<PurchaseStatus> purchase;  // none: no purchase record
    bool isPremium = false;
    Expiry expiry = Expiry::absent;
    bool access = false;      // details screens and backend
    bool quickSheet = false;  // a related title's quick-action sheet

    // The user's premium expiry for a test running at `now`: a day ahead or a day ago.
    [[nodiscard]] std::optional<QDateTime> expiryAt(const QDateTime& now) const;
};

// Every case of the table; fails the calling test (and answers none) when it cannot be read.
[[nodiscard]] QList<AccessCase> accessCases();

}  // namespace kv::test
