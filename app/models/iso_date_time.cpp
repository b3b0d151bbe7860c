#include "app/models/iso_date_time.h"

#include <algorithm>
#include <type_traits>

namespace {

// A scan of the accepted forms, written out by hand: a pattern match and the QDateTime
// parser cost microseconds per call, and a catalogue sync reads two dates per title.
// Every character of the forms is ASCII, so UTF-16 and UTF-8 input scan alike.
template <typename Char>
class IsoScanner {
public:
    IsoScanner(const Char* text, qsizetype size) : text_(text), size_(size) {
        // A single line feed may end the text.
        if (size_ > 0 && at(size_ - 1) == '\n') --size_;
    }

    std::optional<QDateTime> parse() const {
        qsizetype pos = 0;
        bool negative = false;
        if (at(0) == '+' || at(0) == '-') {
            negative = at(0) == '-';
            pos = 1;
        }
        qsizetype run = 0;
        while (run < 6 && isDigit(pos + run)) ++run;
        // The year takes as many digits (up to 6) as still let the rest of the text match.
        Fields fields;
        qsizetype yearDigits = run;
        for (; yearDigits >= 4; --yearDigits) {
            fields = Fields();
            if (matchRest(pos + yearDigits, fields)) break;
        }
        if (yearDigits < 4) return std::nullopt;
        int year = 0;
        for (qsizetype i = 0; i < yearDigits; ++i) year = year * 10 + digit(pos + i);
        return build(negative ? -year : year, fields);
    }

private:
    struct Fields {
        int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        bool zone = false;
        char offsetSign = 0;  // '+' or '-' with a numeric offset
        int offsetHours = 0, offsetMinutes = 0;
    };

    [[nodiscard]] char32_t at(qsizetype i) const {
        using Unit = std::make_unsigned_t<Char>;
        return i < size_ ? char32_t(Unit(text_[i])) : char32_t(0);
    }
    [[nodiscard]] bool isDigit(qsizetype i) const { return at(i) >= '0' && at(i) <= '9'; }
    [[nodiscard]] int digit(qsizetype i) const { return int(at(i) - '0'); }
    [[nodiscard]] bool twoDigits(qsizetype i, int& out) const {
        if (!isDigit(i) || !isDigit(i + 1)) return false;
        out = digit(i) * 10 + digit(i + 1);
        return true;
    }
    // Two digits at `pos`, after an optional colon; moves `pos` past them when present.
    [[nodiscard]] bool optionalPair(qsizetype& pos, int& out) const {
        const qsizetype start = at(pos) == ':' ? pos + 1 : pos;
        if (!twoDigits(start, out)) return false;
        pos = start + 2;
        return true;
    }

    // Everything after the year: month and day, then an optional time with its zone.
    bool matchRest(qsizetype pos, Fields& f) const {
        if (at(pos) == '-') ++pos;
        if (!twoDigits(pos, f.month)) return false;
        pos += 2;
        if (at(pos) == '-') ++pos;
        if (!twoDigits(pos, f.day)) return false;
        pos += 2;
        if (pos == size_) return true;
        if (at(pos) != 'T' && at(pos) != ' ') return false;
        if (!twoDigits(pos + 1, f.hour)) return false;
        pos += 3;
        if (optionalPair(pos, f.minute) && optionalPair(pos, f.second) &&
            (at(pos) == '.' || at(pos) == ',') && isDigit(pos + 1)) {
            ++pos;
            // Kept to the millisecond; further digits are cut off.
            for (int i = 0; i < 3; ++i) {
                f.millisecond = f.millisecond * 10 + (isDigit(pos) ? digit(pos++) : 0);
            }
            while (isDigit(pos)) ++pos;
        }
        if (pos == size_) return true;
        const qsizetype zoneAt = at(pos) == ' ' ? pos + 1 : pos;
        const char32_t designator = at(zoneAt);
        if (designator == 'Z' || designator == 'z') {
            f.zone = true;
            return zoneAt + 1 == size_;
        }
        if (designator != '+' && designator != '-') return false;
        if (!twoDigits(zoneAt + 1, f.offsetHours)) return false;
        f.zone = true;
        f.offsetSign = designator == '-' ? '-' : '+';
        pos = zoneAt + 3;
        (void)optionalPair(pos, f.offsetMinutes);
        return pos == size_;
    }

    static std::optional<QDateTime> build(int year, const Fields& f) {
        const QDate date(year, f.month, f.day);
        if (!date.isValid()) return std::nullopt;
        const QTime time(f.hour, f.minute, f.second, f.millisecond);
        if (!time.isValid()) return std::nullopt;
        if (!f.zone) return QDateTime(date, time, Qt::LocalTime);

        QDateTime utc(date, time, Qt::UTC);
        if (f.offsetSign != 0) {
            if (f.offsetMinutes > 59) return std::nullopt;
            const int offset = (f.offsetHours * 60 + f.offsetMinutes) * 60;
            // 10:00+03:00 is 07:00 UTC.
            utc = utc.addSecs(f.offsetSign == '-' ? offset : -offset);
        }
        return utc;
    }

    const Char* text_;
    qsizetype size_;
};

}  // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text) {
    return IsoScanner<char16_t>(text.utf16(), text.size()).parse();
}

std::optional<QDateTime> parseIsoDateTime(std::string_view utf8) {
    return IsoScanner<char>(utf8.data(), qsizetype(utf8.size())).parse();
}
