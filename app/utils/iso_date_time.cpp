/*
 * Reads ISO 8601 style text with one anchored pattern, then leaves range checks to QDate and
 * QTime. Text without a zone becomes local time; text with one is converted to UTC.
 */
#include "app/utils/iso_date_time.h"

#include <QRegularExpression>

std::optional<QDateTime> parseIsoDateTime(QStringView text) {
    // The year may take six digits but gives back what month and day need, so "20240501" splits
    // into 2024, 05 and 01. The zone is nested in the time part, so a date alone cannot carry one.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;

    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                     match.capturedView(3).toInt());
    if (!date.isValid()) return std::nullopt;

    // Groups that took no part in the match read as 0, so a date alone means midnight.
    const int hour = match.capturedView(4).toInt();
    const int minute = match.capturedView(5).toInt();
    const int second = match.capturedView(6).toInt();
    int millisecond = 0;
    const QStringView fraction = match.capturedView(7);
    // Pads or cuts the fraction to three digits: "5" gives 500, "1239" gives 123.
    for (int i = 0; i < 3; ++i) {
        millisecond = millisecond * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    }
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid()) return std::nullopt;

    if (match.capturedView(8).isEmpty()) return QDateTime(date, time, Qt::LocalTime);

    QDateTime utc(date, time, Qt::UTC);
    // Group 9 is the sign alone; "Z" leaves it empty and the time is already UTC.
    if (!match.capturedView(9).isEmpty()) {
        const int offsetHours = match.capturedView(10).toInt();
        const int offsetMinutes = match.capturedView(11).toInt();
        if (offsetMinutes > 59) return std::nullopt;
        const int offset = (offsetHours * 60 + offsetMinutes) * 60;
        // 10:00+03:00 is 07:00 UTC.
        utc = utc.addSecs(match.capturedView(9) == u'-' ? offset : -offset);
    }
    return utc;
}
