#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace kv::test {

// Addresses of the local cloud that the CTest fixture "cloud" started: the Authentication
// emulator and devcloud on 127.0.0.1 (tests/cloud/CloudTest.cmake). A test declared with
// korvane_cloud_test() gets the file's path in KORVANE_CLOUD_ENV.
//
// One devcloud serves every test of a ctest run at once. Data under users/{uid} is private
// to the account a test signs up; anything else a test writes (catalogue documents, library
// files, faults, settings) belongs in a namespace of its own: namespaceUrl(uniqueNamespace()).
struct CloudEnv {
    QString authEmulatorHost;  // "127.0.0.1:<port>", the value for FIREBASE_AUTH_EMULATOR_HOST
    QString firestoreHost;     // "127.0.0.1:<port>", the value for FIRESTORE_EMULATOR_HOST
    QUrl devcloudUrl;          // "http://127.0.0.1:<port>", the default namespace
    QString projectId;         // "demo-korvane"

    // devcloud's base URL of the namespace `name`: every devcloud route answers below it.
    [[nodiscard]] QUrl namespaceUrl(const QString& name) const;
    // The test controls of a base URL (devcloudUrl or a namespaceUrl): <base>/__admin.
    [[nodiscard]] static QUrl adminUrl(const QUrl& base);
    // "http://<auth host>/identitytoolkit.googleapis.com/v1", for accounts:signUp and friends.
    [[nodiscard]] QUrl identityToolkitUrl() const;
    // "<base>/v1/projects/<project>/databases/(default)/documents".
    [[nodiscard]] QUrl documentsUrl(const QUrl& base) const;
};

// The environment of the running fixture, from the file named by KORVANE_CLOUD_ENV;
// nothing when the variable is unset or the file is missing or incomplete.
[[nodiscard]] std::optional<CloudEnv> cloudEnv();
[[nodiscard]] std::optional<CloudEnv> readCloudEnv(const QString& path);

// A namespace name no other test program of this run uses, e.g. "smoke-4711-1a2b3c".
[[nodiscard]] QString uniqueNamespace(const QString& prefix);

}  // namespace kv::test
