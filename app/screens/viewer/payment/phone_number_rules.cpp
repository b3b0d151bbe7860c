/*
 * Checks and converts phone numbers between the nine-digit form the field shows and the "+254"
 * form.
 */
#include "app/screens/viewer/payment/phone_number_rules.h"

#include <QRegularExpression>

namespace PhoneNumberRules {

namespace {

QString withoutSpaces(const QString& text) {
    QString out = text;
    out.remove(u' ');
    return out;
}

}  // namespace

bool isValid(const QString& text) {
    static const QRegularExpression prefix(
        QStringLiteral("^(70|71|72|74[0123568]|75[789]|76[89]|79|11[0-5])"));
    // "712 345 678" becomes nine characters starting with 71 and passes; "0712345678" has ten and
    // fails, so the leading 0 must be gone before this check.
    const QString digits = withoutSpaces(text);
    return digits.size() == kDigits && prefix.match(digits).hasMatch();
}

QString normalized(const QString& text) {
    const QString digits = withoutSpaces(text);
    if (digits.startsWith(QLatin1String("07")) || digits.startsWith(QLatin1String("01")))
        return QStringLiteral("+254") + digits.mid(1);
    // Numbers that already have the prefix leave here, as does any other length: "254712345678"
    // has twelve characters and comes back unchanged.
    if (digits.startsWith(QLatin1String("+254")) || digits.size() != kDigits) return digits;
    if (digits.startsWith(u'7') || digits.startsWith(u'1')) return QStringLiteral("+254") + digits;
    return digits;
}

QString displayForm(const QString& text) {
    // The longer prefix is tested first; spaces are kept.
    if (text.startsWith(QLatin1String("+254"))) return text.mid(4);
    if (text.startsWith(QLatin1String("254"))) return text.mid(3);
    if (text.startsWith(QLatin1String("07")) || text.startsWith(QLatin1String("01")))
        return text.mid(1);
    return text;
}

}  // namespace PhoneNumberRules
