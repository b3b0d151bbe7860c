#pragma once

// The bearer tokens of whoever is signed in to an Authentication client, for the services
// that check its ID token (Firestore, the backend). A refused token is replaced by a forced
// refresh through the refresh token, unless another request has renewed it meanwhile; the
// client's own refresh is single-flight, so concurrent refusals cost one refresh. A renewed
// token refused again ends the session as expired. Holds the client weakly: once it is gone,
// requests go without a token.

#include <memory>

#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/core/rest_transport.h"

namespace kv::firebase {

class IdTokenBearer final : public BearerTokens {
public:
    explicit IdTokenBearer(std::weak_ptr<Authentication> auth) : auth_(std::move(auth)) {}

    // The current ID token (refreshed first when it is about to expire); empty when nobody
    // is signed in.
    QCoro::Task<QString> token() override;
    // Nullopt when `rejected` is not a token of the user signed in now (signed out, another
    // user, a token from elsewhere): a request is never retried as somebody else.
    QCoro::Task<std::optional<QString>> renew(QString rejected) override;
    void refused(QString renewed) override;

private:
    std::weak_ptr<Authentication> auth_;
};

}  // namespace kv::firebase
