#include "app/utils/filter_utils.h"

#include <QMetaType>
#include <algorithm>
#include <vector>

#include "app/models/enum_parser.h"

namespace {

void appendValueText(const QVariant& value, QStringList& out) {
    const QMetaType type = value.metaType();
    if (!value.isValid() || value.isNull()) return;
    if (type == QMetaType::fromType<bool>()) {
        out.append(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (type == QMetaType::fromType<ContentRating>()) {
        out.append(QString(enumName(value.value<ContentRating>())).toLower());
    } else if (type == QMetaType::fromType<PosterStatus>()) {
        out.append(QString(enumName(value.value<PosterStatus>())).toLower());
    } else if (type == QMetaType::fromType<VideoQuality>()) {
        // The quality filter compares display labels, so an enum value must give its label
        // to ever match.
        out.append(displayLabel(value.value<VideoQuality>()).toLower());
    } else {
        out.append(value.toString().toLower());
    }
}

bool isList(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QVariantList>() ||
           value.metaType() == QMetaType::fromType<QStringList>();
}

QStringList djNamesOf(const Movie& movie) {
    return {movie.djName};
}
QStringList djNamesOf(const Series& series) {
    return {series.djName};
}
QStringList djNamesOf(const Collection& collection) {
    return collection.djNames;
}

bool anyContains(const QStringList& texts, const QString& part) {
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&](const QString& text) { return text.toLower().contains(part); });
}

bool matchesSearch(const BasePosterModel& item, const QStringList& djNames, const QString& text) {
    return item.title.toLower().contains(text) || anyContains(item.genres, text) ||
           anyContains(djNames, text);
}

bool matchesEntry(const BasePosterModel& item, const QStringList& djNames, CatalogueFilterType key,
                  const QStringList& values) {
    const auto flagText = [](bool flag) {
        return flag ? QStringLiteral("true") : QStringLiteral("false");
    };
    switch (key) {
        case CatalogueFilterType::isTrending:
            return values.contains(flagText(item.isTrending));
        case CatalogueFilterType::isPopular:
            return values.contains(flagText(item.isPopular));
        case CatalogueFilterType::premium:
            return item.price >= 1;
        case CatalogueFilterType::price:
            return std::any_of(values.cbegin(), values.cend(), [&](const QString& value) {
                return value == QLatin1StringView("free") ? item.price == 0 : item.price >= 1;
            });
        case CatalogueFilterType::status:
            return values.contains(QString(enumName(item.status)).toLower());
        case CatalogueFilterType::contentRating:
            return values.contains(QString(enumName(item.contentRating)).toLower());
        case CatalogueFilterType::quality:
            return values.contains(displayLabel(item.quality).toLower());
        case CatalogueFilterType::genre:
            return std::any_of(item.genres.cbegin(), item.genres.cend(), [&](const QString& genre) {
                return values.contains(genre.toLower());
            });
        case CatalogueFilterType::djName:
            return std::any_of(values.cbegin(), values.cend(),
                               [&](const QString& value) { return anyContains(djNames, value); });
    }
    return true;
}

// Sorts through a key computed once per record, so that costly keys (lower-cased titles)
// are not rebuilt on every comparison.
template <typename T, typename Key, typename KeyOf>
QList<T> sortedBy(const QList<T>& items, SortOrder order, KeyOf keyOf) {
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) keyed.emplace_back(keyOf(items[i]), i);
    if (order == SortOrder::asc) {
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return b.first < a.first; });
    }
    QList<T> out;
    out.reserve(items.size());
    for (const auto& entry : keyed) out.append(items[entry.second]);
    return out;
}

template <typename T>
QList<T> filterAndSort(const FilterParams<T>& params) {
    struct Condition {
        CatalogueFilterType key;
        QStringList values;
    };
    std::vector<Condition> conditions;
    for (const auto& [key, value] : params.filters.entries()) {
        QStringList values = filterValueTexts(value);
        if (!values.isEmpty()) conditions.push_back({key, std::move(values)});
    }

    QList<T> kept;
    kept.reserve(params.items.size());
    for (const T& item : params.items) {
        const QStringList djNames = djNamesOf(item);
        if (!params.searchText.isEmpty() && !matchesSearch(item, djNames, params.searchText))
            continue;
        const bool meetsAll =
            std::all_of(conditions.cbegin(), conditions.cend(), [&](const Condition& condition) {
                return matchesEntry(item, djNames, condition.key, condition.values);
            });
        if (meetsAll) kept.append(item);
    }

    const SortOrder order = params.sortOrder;
    switch (params.sortType) {
        case CatalogueSortType::latest:
        case CatalogueSortType::newest:
            return sortedBy<T, QDateTime>(kept, order, [](const T& t) { return t.createdAt; });
        case CatalogueSortType::price:
            return sortedBy<T, qint64>(kept, order, [](const T& t) { return t.price; });
        case CatalogueSortType::rating:
            return sortedBy<T, double>(kept, order, [](const T& t) { return t.rating; });
        case CatalogueSortType::popular:
            return sortedBy<T, qint64>(
                kept, order, [](const T& t) { return t.views + 3 * t.likes + 10 * t.purchases; });
        case CatalogueSortType::alphabetical:
            // QString's operator< compares UTF-16 code units, never the locale.
            return sortedBy<T, QString>(kept, order, [](const T& t) { return t.title.toLower(); });
    }
    return kept;
}

}  // namespace

QString filterKeyName(CatalogueFilterType key) {
    switch (key) {
        case CatalogueFilterType::isTrending:
            return QStringLiteral("isTrending");
        case CatalogueFilterType::isPopular:
            return QStringLiteral("isPopular");
        case CatalogueFilterType::status:
            return QStringLiteral("status");
        case CatalogueFilterType::genre:
            return QStringLiteral("genre");
        case CatalogueFilterType::djName:
            return QStringLiteral("djName");
        case CatalogueFilterType::contentRating:
            return QStringLiteral("contentRating");
        case CatalogueFilterType::quality:
            return QStringLiteral("quality");
        case CatalogueFilterType::premium:
            return QStringLiteral("premium");
        case CatalogueFilterType::price:
            return QStringLiteral("price");
    }
    return {};
}

QString sortKeyName(CatalogueSortType key) {
    switch (key) {
        case CatalogueSortType::latest:
            return QStringLiteral("latest");
        case CatalogueSortType::price:
            return QStringLiteral("price");
        case CatalogueSortType::rating:
            return QStringLiteral("rating");
        case CatalogueSortType::newest:
            return QStringLiteral("newest");
        case CatalogueSortType::popular:
            return QStringLiteral("popular");
        case CatalogueSortType::alphabetical:
            return QStringLiteral("alphabetical");
    }
    return {};
}

FilterMap::FilterMap(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) insert(entry.first, entry.second);
}

void FilterMap::insert(CatalogueFilterType key, const QVariant& value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.append({key, value});
}

bool FilterMap::remove(CatalogueFilterType key) {
    return entries_.removeIf([key](const Entry& entry) { return entry.first == key; }) > 0;
}

bool FilterMap::contains(CatalogueFilterType key) const {
    return std::any_of(entries_.cbegin(), entries_.cend(),
                       [key](const Entry& entry) { return entry.first == key; });
}

QVariant FilterMap::value(CatalogueFilterType key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) return entry.second;
    }
    return {};
}

QList<CatalogueFilterType> FilterMap::keys() const {
    QList<CatalogueFilterType> out;
    for (const Entry& entry : entries_) out.append(entry.first);
    return out;
}

QStringList filterValueTexts(const QVariant& value) {
    QStringList out;
    if (isList(value)) {
        for (const QVariant& element : value.toList()) appendValueText(element, out);
        return out;
    }
    // A lone false is a switch turned off: no condition.
    if (value.metaType() == QMetaType::fromType<bool>() && !value.toBool()) return out;
    appendValueText(value, out);
    return out;
}

QList<Movie> performUniversalFilter(const FilterParams<Movie>& params) {
    return filterAndSort(params);
}
QList<Series> performUniversalFilter(const FilterParams<Series>& params) {
    return filterAndSort(params);
}
QList<Collection> performUniversalFilter(const FilterParams<Collection>& params) {
    return filterAndSort(params);
}
