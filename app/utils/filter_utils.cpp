#include "app/utils/filter_utils.h"

#include <QMetaType>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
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

// A pass runs over tens of thousands of records per keystroke. Their texts are matched
// through a FilterTextIndex: every title, genre and DJ name lower-cased once and packed
// into one buffer, read in order (chasing one heap block per field costs most of a pass).
// ASCII is lower-cased by hand; anything else goes through QString::toLower(), so the
// answers are those of toLower() on every field.

constexpr qsizetype kShortText = 256;

// Lower-cases ASCII `text` into `out` (at least text.size() long); false when the text
// holds anything outside ASCII. One branch-free loop that the compiler vectorises.
bool lowerAscii(QStringView text, char16_t* out) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.data());
    char16_t seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        seen |= c;
        out[i] = char16_t(c + ((char16_t(c - u'A') < 26) ? 32 : 0));
    }
    return seen < 0x80;
}

// Whether `text` contains `part`; both are short, so a first-character scan beats a
// search algorithm's set-up.
bool containsText(std::u16string_view text, std::u16string_view part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    const char16_t first = part.front();
    const size_t rest = (part.size() - 1) * sizeof(char16_t);
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (text[i] == first && std::memcmp(text.data() + i + 1, part.data() + 1, rest) == 0)
            return true;
    }
    return false;
}

std::u16string_view viewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size())};
}

}  // namespace

// Each record's fields are its title, its genres, then its DJ names, each as toLower()
// gives it; records and fields lie back to back.
struct FilterTextIndex {
    struct Field {
        quint32 offset;
        quint32 length;
    };
    std::vector<char16_t> text;
    std::vector<Field> fields;
    std::vector<quint32> firstField;  // per record, plus one past the last
    std::vector<quint32> genreCount;  // per record
    // Per record, its lower-cased title's place among all titles (equal titles share one):
    // an alphabetical pass compares these numbers, not the texts.
    std::vector<quint32> titleRank;

    [[nodiscard]] size_t records() const { return genreCount.size(); }
    [[nodiscard]] std::u16string_view field(size_t i) const {
        return {text.data() + fields[i].offset, fields[i].length};
    }

    void add(const QString& value) {
        const size_t at = text.size();
        text.resize(at + size_t(value.size()));
        if (value.size() > kShortText || !lowerAscii(value, text.data() + at)) {
            const QString lowered = value.toLower();
            text.resize(at);
            text.insert(text.end(), lowered.utf16(), lowered.utf16() + lowered.size());
        }
        fields.push_back({quint32(at), quint32(text.size() - at)});
    }

    template <typename T>
    static std::shared_ptr<const FilterTextIndex> build(const QList<T>& items) {
        auto index = std::make_shared<FilterTextIndex>();
        index->firstField.reserve(size_t(items.size()) + 1);
        index->genreCount.reserve(size_t(items.size()));
        for (const T& item : items) {
            index->firstField.push_back(quint32(index->fields.size()));
            index->genreCount.push_back(quint32(item.genres.size()));
            index->add(item.title);
            for (const QString& genre : item.genres) index->add(genre);
            if constexpr (std::is_same_v<T, Collection>) {
                for (const QString& dj : item.djNames) index->add(dj);
            } else {
                index->add(item.djName);
            }
        }
        index->firstField.push_back(quint32(index->fields.size()));
        // Grown by doubling, they could take up to twice what they hold for as long as the
        // list is shown: megabytes at tens of thousands of titles.
        index->text.shrink_to_fit();
        index->fields.shrink_to_fit();
        index->rankTitles();
        return index;
    }

    // The titles compare as UTF-16 code units, as QString's operator< does, never the locale.
    void rankTitles() {
        const size_t count = records();
        std::vector<quint32> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = quint32(i);
        const auto title = [this](quint32 record) { return field(firstField[record]); };
        std::sort(order.begin(), order.end(),
                  [&](quint32 a, quint32 b) { return title(a) < title(b); });
        titleRank.assign(count, 0);
        quint32 rank = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0 && title(order[i - 1]) < title(order[i])) ++rank;
            titleRank[order[i]] = rank;
        }
    }
};

namespace {

// The lower-cased fields of one record of an index.
struct RecordText {
    const FilterTextIndex& index;
    size_t first;
    size_t genresEnd;
    size_t end;

    RecordText(const FilterTextIndex& in, size_t record)
        : index(in),
          first(in.firstField[record]),
          genresEnd(first + 1 + in.genreCount[record]),
          end(in.firstField[record + 1]) {}

    // The title, a genre or a DJ name contains `part`.
    [[nodiscard]] bool anyContains(std::u16string_view part) const {
        for (size_t f = first; f < end; ++f) {
            if (containsText(index.field(f), part)) return true;
        }
        return false;
    }
    [[nodiscard]] bool anyGenreEquals(std::u16string_view value) const {
        for (size_t f = first + 1; f < genresEnd; ++f) {
            if (index.field(f) == value) return true;
        }
        return false;
    }
    [[nodiscard]] bool anyDjContains(std::u16string_view part) const {
        for (size_t f = genresEnd; f < end; ++f) {
            if (containsText(index.field(f), part)) return true;
        }
        return false;
    }
};

// Which values of an enumeration a filter's texts allow, worked out once per pass.
template <typename E, typename Text>
std::vector<bool> allowedValues(const QStringList& values, Text textOf) {
    std::vector<bool> allowed;
    for (E value : enumValues<E>()) allowed.push_back(values.contains(textOf(value)));
    return allowed;
}

template <typename E>
bool isAllowed(const std::vector<bool>& allowed, E value) {
    const auto index = static_cast<size_t>(enumIndex(value));
    return index < allowed.size() && allowed[index];
}

// One filter entry that sets a condition, with what it accepts worked out beforehand.
struct Condition {
    CatalogueFilterType key;
    QStringList values;  // lower-cased
    bool wantsTrue = false;
    bool wantsFalse = false;
    bool wantsFree = false;
    bool wantsPaid = false;
    std::vector<bool> allowed;  // status, content rating or quality, by enumeration index

    Condition(CatalogueFilterType k, QStringList v) : key(k), values(std::move(v)) {
        wantsTrue = values.contains(QStringLiteral("true"));
        wantsFalse = values.contains(QStringLiteral("false"));
        wantsFree = values.contains(QStringLiteral("free"));
        wantsPaid = std::any_of(values.cbegin(), values.cend(),
                                [](const QString& value) { return value != u"free"; });
        switch (key) {
            case CatalogueFilterType::status:
                allowed = allowedValues<PosterStatus>(
                    values, [](PosterStatus s) { return QString(enumName(s)).toLower(); });
                break;
            case CatalogueFilterType::contentRating:
                allowed = allowedValues<ContentRating>(
                    values, [](ContentRating r) { return QString(enumName(r)).toLower(); });
                break;
            case CatalogueFilterType::quality:
                allowed = allowedValues<VideoQuality>(
                    values, [](VideoQuality q) { return displayLabel(q).toLower(); });
                break;
            default:
                break;
        }
    }

    template <typename T>
    bool accepts(const T& item, const RecordText& text) const {
        switch (key) {
            case CatalogueFilterType::isTrending:
                return item.isTrending ? wantsTrue : wantsFalse;
            case CatalogueFilterType::isPopular:
                return item.isPopular ? wantsTrue : wantsFalse;
            case CatalogueFilterType::premium:
                return item.price >= 1;
            case CatalogueFilterType::price:
                return item.price == 0 ? wantsFree : (item.price >= 1 && wantsPaid);
            case CatalogueFilterType::status:
                return isAllowed(allowed, item.status);
            case CatalogueFilterType::contentRating:
                return isAllowed(allowed, item.contentRating);
            case CatalogueFilterType::quality:
                return isAllowed(allowed, item.quality);
            case CatalogueFilterType::genre:
                return std::any_of(values.cbegin(), values.cend(), [&](const QString& value) {
                    return text.anyGenreEquals(viewOf(value));
                });
            case CatalogueFilterType::djName:
                return std::any_of(values.cbegin(), values.cend(), [&](const QString& value) {
                    return text.anyDjContains(viewOf(value));
                });
        }
        return true;
    }
};

// An instant as a number, so that comparisons need no time-zone work; an invalid time
// comes first, as QDateTime orders it.
qint64 instantOf(const QDateTime& when) {
    return when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Orders the kept positions through a key computed once per record (`keyOf` takes the
// record's position; converting a time inside the comparison would redo it on every
// comparison); equal keys keep the read order (`origin`, else the order of `items`). The
// result reads `items` through that order, unless every record is kept in the order it
// already has: that list is `items` itself.
template <typename T, typename Key, typename KeyOf>
RecordList<T> sortedBy(const QList<T>& items, const std::vector<qsizetype>& kept, SortOrder order,
                       const std::vector<qsizetype>* origin, KeyOf keyOf) {
    struct Keyed {
        Key key;
        qsizetype rank;  // in the read order
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(kept.size());
    for (const qsizetype i : kept)
        keyed.push_back({keyOf(i), origin ? (*origin)[size_t(i)] : i, i});
    const bool ascending = order == SortOrder::asc;
    const auto before = [ascending](const Keyed& a, const Keyed& b) {
        if (a.key < b.key) return ascending;
        if (b.key < a.key) return !ascending;
        return a.rank < b.rank;
    };
    if (keyed.size() == size_t(items.size()) && std::is_sorted(keyed.begin(), keyed.end(), before))
        return items;
    // The ranks are distinct, so no two entries are equal and the order is the stable one.
    // Stable sorting all the same: a NaN rating compares with nothing, which leaves `before`
    // no strict weak order, and std::sort's unguarded partition may then run off the range.
    std::stable_sort(keyed.begin(), keyed.end(), before);
    auto positions = std::make_shared<typename RecordList<T>::Order>();
    positions->reserve(keyed.size());
    for (const Keyed& entry : keyed) positions->push_back(entry.index);
    return RecordList<T>(items, std::move(positions));
}

template <typename T>
DefaultOrdered<T> inDefaultOrder(const QList<T>& items) {
    std::vector<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keyed.emplace_back(instantOf(items[i].createdAt), i);
    // Latest first; equal times keep the read order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
    auto origin = std::make_shared<std::vector<qsizetype>>();
    origin->reserve(keyed.size());
    DefaultOrdered<T> out;
    out.items.reserve(items.size());
    for (const auto& entry : keyed) {
        out.items.append(items[entry.second]);
        origin->push_back(entry.second);
    }
    out.origin = std::move(origin);
    return out;
}

template <typename T>
RecordList<T> filterAndSort(const FilterParams<T>& params) {
    std::vector<Condition> conditions;
    for (const auto& [key, value] : params.filters.entries()) {
        QStringList values = filterValueTexts(value);
        if (!values.isEmpty()) conditions.emplace_back(key, std::move(values));
    }

    // A caller's index counts only when it was built for a list of this length.
    std::shared_ptr<const FilterTextIndex> index = params.index;
    if (!index || index->records() != size_t(params.items.size()))
        index = FilterTextIndex::build(params.items);
    const std::u16string_view search = viewOf(params.searchText);

    std::vector<qsizetype> kept;
    kept.reserve(static_cast<size_t>(params.items.size()));
    for (qsizetype i = 0; i < params.items.size(); ++i) {
        const T& item = params.items[i];
        const RecordText text(*index, size_t(i));
        if (!search.empty() && !text.anyContains(search)) continue;
        const bool meetsAll =
            std::all_of(conditions.cbegin(), conditions.cend(),
                        [&](const Condition& condition) { return condition.accepts(item, text); });
        if (meetsAll) kept.push_back(i);
    }

    const QList<T>& items = params.items;
    const SortOrder order = params.sortOrder;
    // The caller's read order counts only when it covers exactly these items.
    const std::vector<qsizetype>* origin =
        params.origin && params.origin->size() == size_t(items.size()) ? params.origin.get()
                                                                       : nullptr;
    switch (params.sortType) {
        case CatalogueSortType::latest:
        case CatalogueSortType::newest:
            return sortedBy<T, qint64>(items, kept, order, origin,
                                       [&](qsizetype i) { return instantOf(items[i].createdAt); });
        case CatalogueSortType::price:
            return sortedBy<T, qint64>(items, kept, order, origin,
                                       [&](qsizetype i) { return items[i].price; });
        case CatalogueSortType::rating:
            return sortedBy<T, double>(items, kept, order, origin,
                                       [&](qsizetype i) { return items[i].rating; });
        case CatalogueSortType::popular:
            return sortedBy<T, qint64>(items, kept, order, origin, [&](qsizetype i) {
                const T& t = items[i];
                return t.views + 3 * t.likes + 10 * t.purchases;
            });
        case CatalogueSortType::alphabetical:
            // The index ranks every title's toLower() once per list.
            return sortedBy<T, quint32>(items, kept, order, origin,
                                        [&](qsizetype i) { return index->titleRank[size_t(i)]; });
    }
    return {};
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

RecordList<Movie> performUniversalFilter(const FilterParams<Movie>& params) {
    return filterAndSort(params);
}
RecordList<Series> performUniversalFilter(const FilterParams<Series>& params) {
    return filterAndSort(params);
}
RecordList<Collection> performUniversalFilter(const FilterParams<Collection>& params) {
    return filterAndSort(params);
}

DefaultOrdered<Movie> defaultOrdered(const QList<Movie>& items) {
    return inDefaultOrder(items);
}
DefaultOrdered<Series> defaultOrdered(const QList<Series>& items) {
    return inDefaultOrder(items);
}
DefaultOrdered<Collection> defaultOrdered(const QList<Collection>& items) {
    return inDefaultOrder(items);
}

std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(const QList<Movie>& items) {
    return FilterTextIndex::build(items);
}
std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(const QList<Series>& items) {
    return FilterTextIndex::build(items);
}
std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(const QList<Collection>& items) {
    return FilterTextIndex::build(items);
}
