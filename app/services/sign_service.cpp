/*
 * Fetches signed video URLs from the backend and keeps them in memory. The sign methods build a
 * request body and a cache key for getSignedUrl(), which answers from the cache or posts the
 * request and has storeReply() decode the reply. A single URL is cached under the request's own
 * key; a list is cached item by item under "item_" keys, and its order becomes the play queue that
 * getNextId() walks. A change of user empties all of this and raises generation_, so replies still
 * under way are returned but not stored. The maps have no lock, so calls must stay on one thread.
 */
#include "app/services/sign_service.h"

#include <simdjson.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <stdexcept>

#include "app/services/backend_http.h"
#include "platform/async/async.h"
#include "platform/config/dotenv_loader.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/auth/id_token_bearer.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

// Thrown for a 200 reply whose content does not fit. Code outside this file can catch it only
// through its bases, such as std::runtime_error.
class SignReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the bytes: a view from simdjson points into the parser, which is gone once storeReply()
// returns.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

std::optional<simdjson::dom::element> member(simdjson::dom::object object, std::string_view key) {
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// An absent key and a JSON null count the same, so "episodes": null still lets "movies" be tried.
bool isNull(const std::optional<simdjson::dom::element>& value) {
    return !value || value->is_null();
}

QString requiredText(simdjson::dom::object object, std::string_view key) {
    const auto value = member(object, key);
    std::string_view view;
    if (!value || value->get_string().get(view) != simdjson::SUCCESS)
        throw SignReplyError("FormatException: \"" + std::string(key) +
                             "\" is missing or not a text");
    return text(view);
}

// JSON numbers keep their written form here: 3600.0 and 3600.5 are not integers.
qint64 expiresInOf(simdjson::dom::object object) {
    const auto value = member(object, "expiresIn");
    if (isNull(value)) return SignService::kDefaultExpiresIn;
    int64_t seconds = 0;
    // A whole number too large for int64 has the type UINT64 and is refused here just as a
    // fraction is.
    if (value->type() != simdjson::dom::element_type::INT64 ||
        value->get_int64().get(seconds) != simdjson::SUCCESS)
        throw SignReplyError("FormatException: \"expiresIn\" is not an integer");
    return seconds;
}

// An item's id: its "episodeId", else its "movieId", as text.
std::optional<QString> itemIdOf(simdjson::dom::object object) {
    // A value that is neither text nor an integer is passed over, so an "episodeId" of true falls
    // through to "movieId". The number 42 becomes "42" and so gives the same "item_42" key as the
    // text would.
    for (std::string_view key : {std::string_view("episodeId"), std::string_view("movieId")}) {
        const auto value = member(object, key);
        if (isNull(value)) continue;
        std::string_view view;
        if (value->get_string().get(view) == simdjson::SUCCESS) return text(view);
        int64_t number = 0;
        if (value->get_int64().get(number) == simdjson::SUCCESS) return QString::number(number);
    }
    return std::nullopt;
}

// Must yield the same text as itemIdOf() for the same id, as both end up in "item_" keys. Of the
// bodies built here only signMovie()'s holds one of these names; series and collection requests
// give nullopt, and storeReply() then answers with the first URL of a list.
std::optional<QString> requestItemId(const QJsonObject& body) {
    for (const char* key : {"episodeId", "movieId"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString()) return value.toString();
        if (value.isDouble()) return QString::number(value.toInteger());
    }
    return std::nullopt;
}

}  // namespace

bool CachedUrl::isExpired(const QDateTime& now) const {
    // An entry counts as expired five minutes early, so a URL handed out has some time left to be
    // used. With an expiry of 12:00:00 it still passes at 11:55:00 exactly and fails right after;
    // one stored with less than 300 seconds to live is expired from the start.
    return now > expiry.addSecs(-300);
}

SignService& SignService::instance() {
    static QPointer<SignService> _instance;
    // The QPointer turns null when the application object deletes the service, so this test also
    // holds after that and no dangling reference is returned.
    if (!_instance) {
        // A run against another backend (a test's own local cloud) names it in the
        // environment, as it names the emulators and the public bucket.
        const QString override = qEnvironmentVariable("RENDER_API_URL");
        const auto base = override.isEmpty()
                              ? kv::DotEnv::instance().value(QStringLiteral("RENDER_API_URL"))
                              : std::optional<QString>(override);
        if (!base || base->isEmpty())
            throw std::runtime_error("RENDER_API_URL is not set in the .env configuration");
        // Owned by the application object, so it goes before the network stack does.
        _instance = new SignService(*base, QCoreApplication::instance());
        if (auto auth = kv::PluginRegistry::instance().find<kv::firebase::Authentication>())
            _instance->followAuthentication(std::move(auth));
    }
    return *_instance;
}

// The paths given to getSignedUrl() begin with a slash, so trailing ones are taken off the base,
// however many, to keep the joined URL from doubling them.
SignService::SignService(QString baseUrl, QObject* parent)
    : QObject(parent), baseUrl_(std::move(baseUrl)) {
    while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

QCoro::Task<QString> SignService::signMovie(QString movieId, QString idToken, bool forceRefresh) {
    QJsonObject body{{QStringLiteral("movieId"), movieId}};
    co_return co_await getSignedUrl(std::move(body), QStringLiteral("movie_") + movieId,
                                    QStringLiteral("/sign/movie"), forceRefresh,
                                    std::move(idToken));
}

QCoro::Task<QString> SignService::signSeries(QString seriesId, QString seasonId, QString idToken,
                                             bool forceRefresh) {
    QJsonObject body{{QStringLiteral("seriesId"), seriesId},
                     {QStringLiteral("seasonId"), seasonId}};
    co_return co_await getSignedUrl(
        std::move(body), QStringLiteral("series_%1_%2").arg(seriesId, seasonId),
        QStringLiteral("/sign/series"), forceRefresh, std::move(idToken));
}

QCoro::Task<QString> SignService::signCollection(QString collectionId, QString idToken,
                                                 bool forceRefresh) {
    QJsonObject body{{QStringLiteral("collectionId"), collectionId}};
    co_return co_await getSignedUrl(std::move(body), QStringLiteral("coll_") + collectionId,
                                    QStringLiteral("/sign/collection"), forceRefresh,
                                    std::move(idToken));
}

// The parameters are taken by value because the coroutine still reads them after it has been
// suspended, when a caller's own strings may be gone.
QCoro::Task<QString> SignService::getSignedUrl(QJsonObject body, QString cacheKey, QString path,
                                               bool forceRefresh, QString idToken) {
    if (forceRefresh) {
        kv::log(QStringLiteral("🔄 FORCE REFRESH: Purging cache for ") + cacheKey);
        cache_.remove(cacheKey);
    } else if (const auto found = cache_.constFind(cacheKey); found != cache_.cend()) {
        if (!found->isExpired(now())) {
            kv::log(QStringLiteral("🎯 RAM HIT: ") + cacheKey);
            co_return found->url;
        }
        cache_.remove(cacheKey);
    }

    kv::log(QStringLiteral("🌐 API CALL: %1 for %2").arg(path, cacheKey));
    // The service may be destroyed while the coroutine waits. Each co_await below is therefore
    // followed by a test of self before a member is touched again, and the error path after the
    // try block uses no member either.
    QPointer<SignService> self(this);
    // Read before the first wait, so that a clear() during the token fetch or the request is
    // noticed when the reply arrives.
    const quint64 generation = generation_;
    std::exception_ptr failure;
    try {
        // A token passed by the caller wins; the bearer is asked only when there is none.
        if (idToken.isEmpty() && idTokens_) {
            idToken = co_await idTokens_->token();
            if (!self) throw std::runtime_error("the signing service was destroyed");
        }
        // An empty bearer would only draw a refusal, and says nothing about why.
        if (idToken.isEmpty())
            throw NotSignedInError("Not signed in: a signed video URL needs a signed-in user");
        BackendRequest request;
        request.url = QUrl(baseUrl_ + path);
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        request.timeout = timeout_;
        request.anyStatus = true;
        const BackendReply reply =
            co_await postWithIdToken(network_, std::move(request), idTokens_, idToken);
        if (!self) throw std::runtime_error("the signing service was destroyed");
        // Only 200 is accepted, not other success codes. The reply's text goes to the log, while
        // the exception carries the status alone.
        if (reply.status != 200) {
            kv::log(QStringLiteral("❌ SIGN FAILED: %1 - %2")
                        .arg(reply.status)
                        .arg(QString::fromUtf8(reply.body)));
            throw std::runtime_error(
                QStringLiteral("Server Error: %1").arg(reply.status).toStdString());
        }
        // A reply to a request of the previous user is handed back but not kept.
        co_return storeReply(reply.body, body, cacheKey, generation == generation_);
    } catch (...) {
        // Held only to be logged: it is rethrown below with its type intact, so callers can still
        // tell NotSignedInError from a server error.
        failure = std::current_exception();
    }
    kv::log(QStringLiteral("🚨 SIGN SERVICE ERROR: ") + kv::describeException(failure));
    std::rethrow_exception(failure);
}

// Decodes either form of reply and returns the URL that answers `request`. With `remember` false
// it reads and checks the reply the same way but leaves the cache and the queues untouched.
QString SignService::storeReply(const QByteArray& body, const QJsonObject& request,
                                const QString& cacheKey, bool remember) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::object object;
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root) !=
            simdjson::SUCCESS ||
        root.get_object().get(object) != simdjson::SUCCESS)
        throw SignReplyError("FormatException: the reply is not a JSON object");

    // The margin comes off before storing, and isExpired() takes off 300 seconds more, so
    // getSignedUrl() renews a URL kLifetimeMargin + 300 seconds before the lifetime the backend
    // gave has run out. The time counts from the decoding of the reply, not from the sending of
    // the request.
    const qint64 lifetime = expiresInOf(object) - kLifetimeMargin;
    const QDateTime expiry = now().addSecs(lifetime);

    auto items = member(object, "episodes");
    if (isNull(items)) items = member(object, "movies");
    if (isNull(items)) {
        const QString url = requiredText(object, "url");
        if (!remember) return url;
        cache_.insert(cacheKey, CachedUrl{url, expiry});
        kv::log(QStringLiteral("✅ SIGNED: %1, cached for %2 h until %3")
                    .arg(cacheKey)
                    .arg(static_cast<double>(lifetime) / 3600.0, 0, 'f', 1)
                    .arg(expiry.toString(Qt::ISODate)));
        return url;
    }

    simdjson::dom::array list;
    if (items->get_array().get(list) != simdjson::SUCCESS)
        throw SignReplyError("FormatException: the item list is not a list");
    QStringList queue;
    // Filled apart from cache_, so an item that throws halfway through the list leaves the cached
    // URLs and the queue as they were.
    QHash<QString, CachedUrl> entries;
    QString firstUrl;
    for (simdjson::dom::element element : list) {
        simdjson::dom::object item;
        if (element.get_object().get(item) != simdjson::SUCCESS)
            throw SignReplyError("FormatException: an item is not an object");
        const auto id = itemIdOf(item);
        if (!id)
            throw SignReplyError(
                "FormatException: an item has neither \"episodeId\" nor \"movieId\"");
        const QString url = requiredText(item, "url");
        if (queue.isEmpty()) firstUrl = url;
        queue.append(*id);
        entries.insert(QStringLiteral("item_") + *id, CachedUrl{url, expiry});
    }
    if (!remember) {
        // Looks in this reply's own entries, as the cache may already belong to another user.
        const auto wanted = requestItemId(request);
        if (wanted && entries.contains(QStringLiteral("item_") + *wanted))
            return entries.value(QStringLiteral("item_") + *wanted).url;
        if (queue.isEmpty()) throw SignReplyError("FormatException: the reply lists no items");
        return firstUrl;
    }
    // Only a reply that decoded whole replaces the group's queue.
    rememberQueue(cacheKey, queue);
    // Nothing is stored under cacheKey itself for a list. The items are found again through
    // getCachedUrl(), by their own ids.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        cache_.insert(it.key(), it.value());
    kv::log(QStringLiteral("✅ SIGNED: %1 items for %2, cached for %3 h")
                .arg(queue.size())
                .arg(cacheKey)
                .arg(static_cast<double>(lifetime) / 3600.0, 0, 'f', 1));

    if (const auto wanted = requestItemId(request)) {
        if (const auto found = cache_.constFind(QStringLiteral("item_") + *wanted);
            found != cache_.cend())
            return found->url;
    }
    if (queue.isEmpty()) throw SignReplyError("FormatException: the reply lists no items");
    return firstUrl;
}

std::optional<QString> SignService::getCachedUrl(const QString& itemId) {
    const QString key = QStringLiteral("item_") + itemId;
    const auto found = cache_.constFind(key);
    if (found == cache_.cend()) return std::nullopt;
    // Serves an entry up to its stored expiry, without the 300 seconds isExpired() holds back:
    // with two minutes left it is still returned here, while getSignedUrl() would ask for a new
    // one.
    if (now() < found->expiry) {
        kv::log(QStringLiteral("⚡ RAM Cache Hit for ") + itemId);
        return found->url;
    }
    kv::log(QStringLiteral("⚠️ Cache expired for %1, removing...").arg(itemId));
    cache_.remove(key);
    return std::nullopt;
}

// An item points at one group, the last one stored that lists it. If m1 came with coll_A and later
// with coll_B, it belongs to coll_B; a new coll_A queue without m1 must leave that link alone,
// hence the comparison with cacheKey before removing.
void SignService::rememberQueue(const QString& cacheKey, const QStringList& queue) {
    // Items the group no longer lists stop pointing at it.
    for (const QString& old : queues_.value(cacheKey))
        if (groupOfItem_.value(old) == cacheKey) groupOfItem_.remove(old);
    queues_.insert(cacheKey, queue);
    for (const QString& item : queue) groupOfItem_.insert(item, cacheKey);
}

QStringList SignService::playQueueOf(const QString& itemId) const {
    const auto group = groupOfItem_.constFind(itemId);
    return group == groupOfItem_.cend() ? QStringList() : queues_.value(*group);
}

std::optional<QString> SignService::getNextId(const QString& itemId) const {
    const QStringList queue = playQueueOf(itemId);
    // For the queue e1, e2, e3 the item e1 gives e2, and e3 gives nullopt. An item of no group
    // gets an empty queue, so indexOf() returns -1 and the answer is nullopt too.
    const qsizetype at = queue.indexOf(itemId);
    if (at < 0 || at + 1 >= queue.size()) return std::nullopt;
    return queue.at(at + 1);
}

// Returns a copy of the entry as stored, expired or not, and removes nothing; the caller has to
// look at the expiry.
std::optional<CachedUrl> SignService::cachedEntry(const QString& cacheKey) const {
    const auto found = cache_.constFind(cacheKey);
    if (found == cache_.cend()) return std::nullopt;
    return *found;
}

void SignService::clear() {
    // Makes requests already under way stale, so their replies cannot refill the maps emptied
    // here.
    ++generation_;
    cache_.clear();
    queues_.clear();
    groupOfItem_.clear();
}

void SignService::setSignedInUser(const QString& uid) {
    // The first report of a user clears nothing, as there is no earlier one to differ from.
    // Signing out arrives as an empty uid and so clears, while the same uid reported again keeps
    // the cache.
    if (userUid_ && *userUid_ != uid) clear();
    userUid_ = uid;
}

void SignService::followAuthentication(std::shared_ptr<kv::firebase::Authentication> auth) {
    if (!auth) return;
    authWatch_ =
        auth->authStateChanges(this, [this](const std::optional<kv::firebase::AuthUser>& user) {
            setSignedInUser(user ? user->uid : QString());
        });
    // Comes last because it moves `auth` away, which the subscription above still needs.
    idTokens_ = std::make_shared<kv::firebase::IdTokenBearer>(std::move(auth));
}
