/*
 * Converts the fields shared by catalogue titles between a map view and a record. Reading passes
 * the keys through the mapread rules and the enumeration parser: missing keys get defaults, while
 * a value that breaks a strict rule throws and no record is returned. Writing produces a
 * QVariantMap that can be wrapped in a MapView and read again.
 */
#include "app/models/posters/base_poster_model.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

BasePosterModel BasePosterModel::fromFirestore(const MapView& map, const QString& id,
                                               PosterCategory category) {
    BasePosterModel model;
    model.id = id;
    model.category =
        EnumParser::parse(map.value("category"), enumValues<PosterCategory>(), category);
    model.title = mapread::text(map, "title");
    model.status =
        EnumParser::parse(map.value("status"), enumValues<PosterStatus>(), PosterStatus::Public);
    model.clipUrl = mapread::text(map, "clipUrl");
    model.contentRating = EnumParser::parse(map.value("contentRating"), enumValues<ContentRating>(),
                                            ContentRating::ge);
    model.quality =
        EnumParser::parse(map.value("quality"), enumValues<VideoQuality>(), VideoQuality::hd_720p);
    model.uploaderId = mapread::text(map, "uploaderId");
    model.genres = mapread::textList(map, "genres");
    // The counts and the price must be stored as integers: 150 is accepted, 150.0 throws.
    model.price = mapread::strictInt(map, "price");
    model.likes = mapread::strictInt(map, "likes");
    model.views = mapread::strictInt(map, "views");
    model.purchases = mapread::strictInt(map, "purchases");
    // Tolerant, unlike the counts above: the text "4.5" gives 4.5, and an unreadable value gives
    // 0.0 without failing the title.
    model.rating = mapread::rating(map, "rating");
    model.isPopular = mapread::flag(map, "isPopular");
    model.isTrending = mapread::flag(map, "isTrending");
    // A title without a usable date gets the moment of reading, so two reads of the same map can
    // differ. updatedAt stays empty instead.
    model.createdAt = mapread::dateTimeOrNow(map, "createdAt");
    model.updatedAt = mapread::dateTime(map, "updatedAt");
    model.isDirty = mapread::flag(map, "isDirty");
    return model;
}

QVariantMap BasePosterModel::toMap() const {
    // Dates go in as QDateTime, so they read back as timestamps; an empty updatedAt becomes a
    // null, which reads back as empty.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("category"), mapwrite::name(category)},
        {QStringLiteral("clipUrl"), clipUrl},
        {QStringLiteral("contentRating"), mapwrite::name(contentRating)},
        {QStringLiteral("quality"), mapwrite::name(quality)},
        {QStringLiteral("uploaderId"), uploaderId},
        {QStringLiteral("genres"), mapwrite::list(genres)},
        {QStringLiteral("price"), price},
        {QStringLiteral("status"), mapwrite::name(status)},
        {QStringLiteral("isTrending"), isTrending},
        {QStringLiteral("isPopular"), isPopular},
        {QStringLiteral("rating"), rating},
        {QStringLiteral("views"), views},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("purchases"), purchases},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), mapwrite::optional(updatedAt)},
        {QStringLiteral("isDirty"), isDirty},
    };
}
