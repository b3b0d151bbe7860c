/*
 * Turns the text of a .env file into a key-to-value hash and holds it for the whole process.
 * Loading reads the bytes, parses them outside the lock, then moves the finished hash in under
 * mutex_, which also guards the readers. A load must come before the first lookup, since value()
 * throws while nothing is held.
 */
#include "platform/config/dotenv_loader.h"

#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>

namespace kv {

namespace {

QString unescapeDoubleQuoted(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;  // \" \\ and anything else stand for themselves
    }
    return out;
}

QString parseValue(QStringView raw, int lineNumber) {
    raw = raw.trimmed();
    if (raw.isEmpty()) return QString();
    const QChar quote = raw.front();
    if (quote == u'"' || quote == u'\'') {
        // The closing quote: the next one not escaped (single quotes have no escapes).
        qsizetype end = -1;
        for (qsizetype i = 1; i < raw.size(); ++i) {
            if (quote == u'"' && raw[i] == u'\\') {
                // Steps over the escaped character so that it cannot close the string: in "a\"b"
                // the quote at index 3 is skipped and end becomes 5, so the inner text is the four
                // characters at 1 to 4.
                ++i;
                continue;
            }
            if (raw[i] == quote) {
                end = i;
                break;
            }
        }
        if (end < 0)
            throw DotEnvError(
                QStringLiteral(".env line %1: unterminated quote").arg(lineNumber).toStdString());
        const QStringView rest = raw.mid(end + 1).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(u'#'))
            throw DotEnvError(QStringLiteral(".env line %1: text after the closing quote")
                                  .arg(lineNumber)
                                  .toStdString());
        const QStringView inner = raw.mid(1, end - 1);
        return quote == u'"' ? unescapeDoubleQuoted(inner) : inner.toString();
    }
    // The hash needs a space before it to start a comment, so a#b stays whole while a #b gives a.
    const qsizetype comment = raw.indexOf(QLatin1String(" #"));
    return (comment < 0 ? raw : raw.left(comment)).trimmed().toString();
}

}  // namespace

DotEnv& DotEnv::instance() {
    static DotEnv _instance;
    return _instance;
}

QHash<QString, QString> DotEnv::parse(const QByteArray& text) {
    static const QRegularExpression kKey(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QHash<QString, QString> values;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return left by CRLF line ends.
        QStringView line = QStringView(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed().toString();
        if (eq < 0 || !kKey.match(key).hasMatch())
            throw DotEnvError(
                QStringLiteral(".env line %1 is not KEY=VALUE").arg(i + 1).toStdString());
        // A repeated key overwrites the earlier one, so the last line wins; later = signs belong
        // to the value.
        values.insert(key, parseValue(line.mid(eq + 1), i + 1));
    }
    return values;
}

void DotEnv::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DotEnvError(QStringLiteral("Cannot read the .env file %1: %2")
                              .arg(path, file.errorString())
                              .toStdString());
    loadFromText(file.readAll());
}

void DotEnv::loadFromText(const QByteArray& text) {
    // Parsed before the lock is taken: if this throws, values_ has not been touched.
    auto parsed = parse(text);
    QMutexLocker lock(&mutex_);
    values_ = std::move(parsed);
}

bool DotEnv::isLoaded() const {
    QMutexLocker lock(&mutex_);
    return values_.has_value();
}

std::optional<QString> DotEnv::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    if (!values_) throw DotEnvError("NotInitializedError: the .env configuration is not loaded");
    // The iterator points into values_, so the lock is held until the value is copied out. A key
    // with an empty value gives an empty string, not nullopt.
    const auto found = values_->constFind(key);
    if (found == values_->cend()) return std::nullopt;
    return *found;
}

void DotEnv::clear() {
    QMutexLocker lock(&mutex_);
    values_.reset();
}

}  // namespace kv
