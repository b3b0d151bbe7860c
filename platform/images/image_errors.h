#pragma once

#include <QString>
#include <stdexcept>

namespace kv {

// A web image could not be downloaded or is not an image. `status` is the HTTP status, or 0
// when there was none (network error, bad body).
class ImageFetchError : public std::runtime_error {
public:
    ImageFetchError(const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), status_(status) {}
    [[nodiscard]] int status() const { return status_; }

private:
    int status_;
};

// Every party that wanted a queued download gave it up before it started.
class ImageFetchCancelled : public ImageFetchError {
public:
    ImageFetchCancelled() : ImageFetchError(QStringLiteral("download cancelled")) {}
};

// A downloaded file could not be decoded.
class ImageDecodeError : public std::runtime_error {
public:
    explicit ImageDecodeError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace kv
