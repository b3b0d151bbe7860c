#include "app/screens/viewer/profile/profile_formats.h"

#include <QLocale>
#include <array>
#include <charconv>

namespace profile {

QString dateText(const QDateTime& when) {
    if (!when.isValid()) return QString();
    return QLocale(QLocale::English)
        .toString(when.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QString amountText(double amount) {
    // to_chars without a format gives the shortest text that reads back as the same double.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), amount);
    if (error != std::errc()) return QString::number(amount);
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    const bool whole = !text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') &&
                       !text.contains(u'i');
    if (whole) text += QStringLiteral(".0");
    return text;
}

}  // namespace profile
