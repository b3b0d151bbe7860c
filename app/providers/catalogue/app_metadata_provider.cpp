#include "app/providers/catalogue/app_metadata_provider.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QtConcurrent>
#include <array>
#include <exception>

#include "platform/async/async.h"
#include "platform/log/log.h"

namespace {

constexpr std::array<const char*, 3> kSections{"movies", "series", "collections"};

// Runs a fresh open of the box (on a pool thread); what it threw, for the UI thread.
std::exception_ptr openOffThread(
    const std::function<std::optional<kv::FreshBox<QVariant>>()>& open) {
    try {
        (void)open();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

AppMetadataProvider::AppMetadataProvider(kv::BoxStore& store, QObject* parent)
    : LibraryMetadataReceiver(parent), boxes_(store) {}

ContentMetadata* AppMetadataProvider::sectionMetadata(const QString& section) {
    if (section == u"movies") return &movies_;
    if (section == u"series") return &series_;
    if (section == u"collections") return &collections_;
    return nullptr;
}

QCoro::Task<> AppMetadataProvider::init() {
    QPointer<AppMetadataProvider> self(this);
    // A box that cannot open fails every read alike: one line for it, not one per entry.
    std::exception_ptr failure;
    try {
        // The box holds the sections' id lists too, so it opens on a pool thread, unless it
        // is open already, while the UI goes on; the reads below find it open.
        QFuture<std::exception_ptr> opening = QtConcurrent::run(
            BoxService::openingPool(), &openOffThread,
            boxes_.freshOpen<QVariant>(QString::fromLatin1(BoxService::kMetaBox)));
        failure = co_await opening;
        if (!self) co_return;
        if (!failure) {
            auto open = boxes_.openMapBox();
            (void)co_await std::move(open);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        kv::log(QStringLiteral("⚠️ AppMetadataProvider: Cannot open %1: %2")
                    .arg(QLatin1StringView(BoxService::kMetaBox), kv::describeException(failure)));
        co_return;
    }
    for (const char* name : kSections) {
        const QString section = QString::fromLatin1(name);
        ContentMetadata loaded;
        loaded.genres = co_await readList(section + QStringLiteral("_genres"));
        if (!self) co_return;
        loaded.artists = co_await readList(section + QStringLiteral("_artists"));
        if (!self) co_return;
        *sectionMetadata(section) = loaded;
    }
    emit changed();
}

QCoro::Task<QStringList> AppMetadataProvider::readList(QString key) {
    QStringList out;
    try {
        const std::optional<QVariant> stored =
            co_await boxes_.get<QVariant>(QString::fromLatin1(BoxService::kMetaBox), key);
        if (!stored || !stored->isValid() || stored->isNull()) co_return out;
        const QMetaType type = stored->metaType();
        if (type == QMetaType::fromType<QStringList>()) {
            out = stored->toStringList();
        } else if (type == QMetaType::fromType<QVariantList>()) {
            // The elements' texts, as the sync hands them over.
            for (const QVariant& item : stored->toList()) out.append(item.toString());
        } else {
            kv::log(QStringLiteral("⚠️ AppMetadataProvider: %1 holds %2, not a list")
                        .arg(key, QString::fromLatin1(type.name())));
        }
    } catch (const std::exception& error) {
        kv::log(QStringLiteral("⚠️ AppMetadataProvider: Cannot read %1: %2")
                    .arg(key, QString::fromUtf8(error.what())));
    }
    co_return out;
}

void AppMetadataProvider::updateMetadata(const QString& section, std::optional<QStringList> genres,
                                         std::optional<QStringList> artists,
                                         std::optional<QStringList> /*trendingIds*/,
                                         std::optional<QStringList> /*popularIds*/) {
    ContentMetadata* target = sectionMetadata(section);
    if (!target) {
        kv::log(QStringLiteral("⚠️ AppMetadataProvider: No content type specified for update"));
        return;
    }
    *target = ContentMetadata{genres.value_or(QStringList()), artists.value_or(QStringList())};
    emit changed();
}
