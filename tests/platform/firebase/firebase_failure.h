#pragma once

#include "platform/firebase/core/firebase_exception.h"
#include "tests/support/run_task.h"

namespace kv::test {

// The Firebase error code `task` fails with, or "no error".
template <typename T>
QString codeOf(QCoro::Task<T> task) {
    return failureOf<kv::firebase::FirebaseException>(
        std::move(task), [](const kv::firebase::FirebaseException& e) { return e.code(); });
}

}  // namespace kv::test
