#include "platform/net/http_exchange.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace kv::net {

void AbortHandle::abort() {
    aborted_ = true;
    if (reply_) reply_->abort();
}

QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString HttpResponse::failureText() const {
    if (timedOut) return QStringLiteral("timed out");
    if (aborted) return QStringLiteral("aborted");
    if (networkError == QNetworkReply::InsecureRedirectError)
        return QStringLiteral("redirect from https to http refused");
    // The last hop's 302 is kept as the status, but "HTTP 302" would read as an answer.
    if (networkError == QNetworkReply::TooManyRedirectsError)
        return QStringLiteral("too many redirects");
    if (answered() && !ok()) return QStringLiteral("HTTP %1").arg(status);
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(networkError);
    return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(networkError);
}

namespace {

// What the reply holds, read straight onto the end of `body`: one copy on the UI thread, where
// readAll() would first copy it into an array of its own and append() copy it again.
void appendAvailable(QNetworkReply& reply, QByteArray& body) {
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) return;
    const qsizetype at = body.size();
    body.resize(at + static_cast<qsizetype>(available));
    const qint64 read = reply.read(body.data() + at, available);
    body.resize(at + static_cast<qsizetype>(std::max<qint64>(read, 0)));
}

}  // namespace

QString loggableUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QCoro::Task<HttpResponse> send(QNetworkAccessManager& network, HttpRequest request) {
    HttpResponse response;
    const std::shared_ptr<AbortHandle> handle = request.abortHandle;
    if (handle && handle->aborted()) {
        response.aborted = true;
        response.networkError = QNetworkReply::OperationCanceledError;
        co_return response;
    }
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::NoLessSafeRedirectPolicy);
    outgoing.setMaximumRedirectsAllowed(request.maxRedirects);
    // The time-outs below abort; Qt's own transfer time-out would only duplicate them.
    outgoing.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        request.bodyDevice ? network.sendCustomRequest(outgoing, request.verb, request.bodyDevice)
                           : network.sendCustomRequest(outgoing, request.verb, request.body),
        [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* const raw = reply.get();
    if (handle) handle->reply_ = raw;
    if (request.onUploadProgress)
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw, request.onUploadProgress);
    if (request.onDownloadProgress)
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, request.onDownloadProgress);

    auto timedOut = std::make_shared<bool>(false);
    const auto expire = [raw, timedOut] {
        if (raw->isFinished()) return;
        *timedOut = true;
        raw->abort();
    };
    // Unparented: the reply can be destroyed with its manager while this waits. The
    // connections name the reply as context, so nothing fires after it has gone.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(request.idleTimeout);
    QObject::connect(&idle, &QTimer::timeout, raw, expire);
    const auto moved = [&idle] { idle.start(); };
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, moved);
    QObject::connect(raw, &QNetworkReply::readyRead, &idle, moved);
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, moved);
    QObject::connect(raw, &QNetworkReply::redirected, &idle, moved);
    idle.start();
    QTimer total;
    total.setSingleShot(true);
    if (request.totalTimeout > std::chrono::milliseconds::zero()) {
        QObject::connect(&total, &QTimer::timeout, raw, expire);
        total.start(request.totalTimeout);
    }

    QByteArray& body = response.body;
    // Only a 2xx body goes to the sink; readyRead comes after the status is known.
    const bool sunk = request.sink || request.onBodyPiece;
    const auto sinking = [raw, sunk] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return sunk && status >= 200 && status < 300;
    };
    // What has come is handed on as Qt holds it. read() hands over one of the reply's
    // buffered blocks without copying it when asked for exactly that block; asked for more
    // than one, it copies them all into fresh memory, on this thread. Qt's HTTP layer gives
    // blocks of 64 KiB, and several pile up whenever this thread is busy, so the reply is
    // read a block at a time (readAll() always copies).
    const auto sink = [raw, &request] {
        if (request.onBodyPiece) {
            constexpr qint64 kBlock = qint64(64) << 10;
            while (raw->bytesAvailable() > 0) {
                QByteArray piece = raw->read(std::min(raw->bytesAvailable(), kBlock));
                if (piece.isEmpty()) break;
                request.onBodyPiece(std::move(piece));
            }
        } else {
            request.sink->write(raw->readAll());
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, sinking, sink] {
        if (sinking()) {
            sink();
            return;
        }
        if (body.isEmpty()) {
            constexpr qint64 kMaxReserve = qint64(64) << 20;  // the header is only a hint
            const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > 0) body.reserve(static_cast<qsizetype>(std::min(length, kMaxReserve)));
        }
        appendAvailable(*raw, body);
    });
    if (!raw->isFinished()) co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    QObject::disconnect(raw, &QNetworkReply::readyRead, raw, nullptr);
    idle.stop();
    total.stop();

    response.timedOut = *timedOut;
    response.aborted = !response.timedOut && handle && handle->aborted();
    response.networkError = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!response.timedOut && !response.aborted && status.isValid()) {
        response.status = status.toInt();
        response.headers = raw->rawHeaderPairs();
        if (sinking()) {
            sink();
        } else {
            appendAvailable(*raw, body);
        }
    } else {
        body.clear();
    }
    co_return response;
}

}  // namespace kv::net
