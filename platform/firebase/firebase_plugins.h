#pragma once

// The process-wide Firebase clients the host registers as plugins: one core, one
// authentication and one Firestore client, made on first use, pointed at the services
// of this build (or the emulators named in the environment).

#include <memory>

#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/core/firebase_core.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/firestore/rest_firestore.h"

namespace kv::firebase {

std::shared_ptr<FirebaseCore> sharedCore();
std::shared_ptr<Authentication> sharedAuthentication();
std::shared_ptr<Firestore> sharedFirestore();

// The ID tokens of whoever is signed in to `auth` (an IdTokenBearer).
TokenSource tokenSourceFor(std::weak_ptr<Authentication> auth);

}  // namespace kv::firebase
