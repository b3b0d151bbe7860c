#pragma once

#include <QCoroTask>

#include "platform/box/box_store.h"

// Prepares a process once: the box store in the application data folder, the adapters of
// the app's records, and the default Firebase app.
struct AppInit {
    // Points the store at the application data folder (no sub-folder), registers the
    // adapters, then initialises Firebase with the build's options. A Firebase failure is
    // logged and ignored; this never fails because of it.
    static QCoro::Task<> fastInit(kv::BoxStore& store = kv::BoxStore::instance());

    // Registers the 18 adapters by type id; returns at once when the users adapter (20) is
    // registered already, so a second call registers nothing.
    static void registerAdapters(kv::BoxStore& store = kv::BoxStore::instance());
};
