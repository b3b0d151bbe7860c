#pragma once

// Signed video URLs from the backend's "/sign/..." routes, kept in memory until shortly
// before they expire, and one play queue per signed season or collection (its multi-item
// reply's order), found by the item: signing one group never changes what follows an item
// of another. One instance serves the process (instance()); tests make their own.
//
// Nothing is asked of the backend without an ID token: a call with none, while nobody is
// signed in, fails with NotSignedInError.
//
// The cache belongs to the signed-in user: it and the play queue are dropped when the
// user changes, so the next user never gets URLs the backend issued to the previous one.
// Neither a URL's query (its signature) nor a token is ever logged.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/firebase/core/subscription.h"

namespace kv::firebase {
class Authentication;
class BearerTokens;
}  // namespace kv::firebase

// A signing call made while nobody is signed in (no ID token to send).
class NotSignedInError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CachedUrl {
    QString url;
    QDateTime expiry;  // local time

    // True from 300 s before the expiry on, so a reused URL has time left to start playing.
    [[nodiscard]] bool isExpired(const QDateTime& now) const;
};

class SignService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds kRequestTimeout{20'000};
    static constexpr qint64 kDefaultExpiresIn = 86'400;
    // The backend's URLs live this long less than it says, so none runs out mid-film.
    static constexpr qint64 kLifetimeMargin = 14'400;

    // The process's service over RENDER_API_URL of the environment when set (a run against
    // a test's own local cloud), else of the ".env" configuration, made on first use; throws
    // when the configuration was not loaded or lacks the key. It follows the registered
    // authentication plugin's user, when there is one.
    static SignService& instance();

    explicit SignService(QString baseUrl, QObject* parent = nullptr);

    QCoro::Task<QString> signMovie(QString movieId, QString idToken, bool forceRefresh = false);
    QCoro::Task<QString> signSeries(QString seriesId, QString seasonId, QString idToken,
                                    bool forceRefresh = false);
    QCoro::Task<QString> signCollection(QString collectionId, QString idToken, bool forceRefresh);

    // The common request behind the three above; the home screen's sign-ahead calls it
    // with the same bodies, keys and paths. An empty `idToken` means the followed user's
    // current token; with neither it throws NotSignedInError before any request.
    QCoro::Task<QString> getSignedUrl(QJsonObject body, QString cacheKey, QString path,
                                      bool forceRefresh, QString idToken);

    // The URL cached for one item of a multi-item reply while it has not expired.
    [[nodiscard]] std::optional<QString> getCachedUrl(const QString& itemId);
    // The id after `itemId` in the play queue of the group whose reply listed it last;
    // nullopt when it is last there or in no queue.
    [[nodiscard]] std::optional<QString> getNextId(const QString& itemId) const;

    // The play queue of the group signed under `cacheKey` ("series_<s>_<n>", "coll_<c>").
    [[nodiscard]] QStringList playQueue(const QString& cacheKey) const {
        return queues_.value(cacheKey);
    }
    // The play queue that holds `itemId`; empty when none does.
    [[nodiscard]] QStringList playQueueOf(const QString& itemId) const;
    [[nodiscard]] std::optional<CachedUrl> cachedEntry(const QString& cacheKey) const;

    // Drops every cached URL and the play queue.
    void clear();
    // Clears when `uid` differs from the user seen before ("" for nobody signed in).
    void setSignedInUser(const QString& uid);
    // The user the cache belongs to; nullopt before the first one is known.
    [[nodiscard]] std::optional<QString> signedInUser() const { return userUid_; }
    // Calls setSignedInUser on every sign-in, sign-out and change of user of `auth`, and
    // renews through `auth` a token of its user that the backend refuses (once per call).
    void followAuthentication(std::shared_ptr<kv::firebase::Authentication> auth);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setRequestTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    QString storeReply(const QByteArray& body, const QJsonObject& request, const QString& cacheKey,
                       bool remember);
    void rememberQueue(const QString& cacheKey, const QStringList& queue);

    QString baseUrl_;
    QNetworkAccessManager network_;
    QHash<QString, CachedUrl> cache_;
    QHash<QString, QStringList> queues_;   // by the group's cache key
    QHash<QString, QString> groupOfItem_;  // item id -> the cache key of its queue
    Clock clock_;
    std::chrono::milliseconds timeout_ = kRequestTimeout;
    std::optional<QString> userUid_;
    quint64 generation_ = 0;  // moves on with every clear()
    kv::firebase::Subscription authWatch_;
    std::shared_ptr<kv::firebase::BearerTokens> idTokens_;  // none until followAuthentication
};
