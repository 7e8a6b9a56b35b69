// IniText: reading an INI file's text the way the settings layer reads its INI format
// (sections, percent-escaped keys, quotes, backslash escapes, ";" comments,
// "@" forms), except that an unquoted comma is part of the value: the
// settings layer would split the value into a list there.
#include "base_ui/utils/initext.h"

#include <QDataStream>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <iterator>

namespace {

bool IsIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The next logical line from at on: its start, length and first "=" outside
// quotes (-1 when none). A line ends at a line break or a ";" outside quotes;
// a backslash carries it over a line break. Whole-line comments are skipped.
bool ReadIniLine(const QByteArray& data, int* at, int* lineStart, int* lineLength, int* equals)
{
    const int size = data.size();
    bool inQuotes = false;
    *equals = -1;
    int start = *at;
    while (start < size && IsIniSpace(data.at(start))) {
        ++start;
    }
    int i = start;
    while (i < size) {
        const char c = data.at(i++);
        if (c == '=') {
            if (!inQuotes && *equals == -1) {
                *equals = i - 1;
            }
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                        ++i;
                    }
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r') {
                    ++i;
                }
                while (i < size && IsIniSpace(data.at(i))) {
                    ++i;
                }
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    *at = i;
    *lineStart = start;
    *lineLength = i - start;
    return *lineLength > 0;
}

// A key or section name: "%XX" and "%UXXXX" stand for characters, a backslash for "/".
void AppendIniKey(const QByteArray& data, int from, int to, QString* key)
{
    int i = from;
    while (i < to) {
        const uchar c = static_cast<uchar>(data.at(i));
        if (c == '\\') {
            *key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == to - 1) {
            *key += QChar(c);
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (data.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits > to ? 0 : data.mid(first, digits).toUShort(&ok, 16);
        if (!ok) {
            *key += QLatin1Char('%');
            ++i;
            continue;
        }
        *key += QChar(code);
        i = first + digits;
    }
}

void ChopTrailingSpaces(QString* text, int limit)
{
    int n = text->size() - 1;
    while (n >= limit && (text->at(n) == QLatin1Char(' ') || text->at(n) == QLatin1Char('\t'))) {
        text->truncate(n--);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The text of a value in data[from, to): quotes removed, escapes resolved,
// trailing spaces outside quotes dropped, commas kept. A null codec takes each
// byte as one character.
QString IniValueText(const QByteArray& data, int from, int to, QTextCodec* codec)
{
    static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                       {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                       {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QString text;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    const auto skipSpaces = [&data, &i, to]() {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t')) {
            ++i;
        }
    };
    skipSpaces();
    int chopLimit = 0;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                return text;
            }
            const char escaped = data.at(i++);
            const auto known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                            [escaped](const char* e) { return e[0] == escaped; });
            if (known != std::end(kEscapes)) {
                text += QLatin1Char((*known)[1]);
            } else if ((escaped == 'x' && i < to && HexDigit(data.at(i)) >= 0) ||
                       (escaped >= '0' && escaped <= '7')) {
                const int base = escaped == 'x' ? 16 : 8;
                ushort code = escaped == 'x' ? 0 : static_cast<ushort>(escaped - '0');
                while (i < to && HexDigit(data.at(i)) >= 0 && HexDigit(data.at(i)) < base) {
                    code = static_cast<ushort>(code * base + HexDigit(data.at(i++)));
                }
                text += QChar(code);
            } else if (escaped == 'x' && i >= to) {
                return text;
            } else if ((escaped == '\n' || escaped == '\r') && i < to) {
                const char next = data.at(i);
                if ((next == '\n' || next == '\r') && next != escaped) {
                    ++i;
                }
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
        } else {
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"') {
                ++j;
            }
            text += codec != nullptr ? codec->toUnicode(data.constData() + i, j - i)
                                     : QString::fromLatin1(data.constData() + i, j - i);
            i = j;
        }
    }
    if (!quoted) {
        ChopTrailingSpaces(&text, chopLimit);
    }
    return text;
}

// The value a text stands for: "@" forms name values of other types.
QVariant IniVariant(const QString& text)
{
    if (!text.startsWith(QLatin1Char('@'))) {
        return text;
    }
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray("))) {
            return text.midRef(11, text.size() - 12).toLatin1();
        }
        if (text.startsWith(QLatin1String("@String("))) {
            return text.mid(8, text.size() - 9);
        }
        const bool variant = text.startsWith(QLatin1String("@Variant("));
        if (variant || text.startsWith(QLatin1String("@DateTime("))) {
            const int skip = variant ? 9 : 10;
            QByteArray bytes = text.midRef(skip, text.size() - skip - 1).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (text.startsWith(QLatin1String("@Rect(")) || text.startsWith(QLatin1String("@Size(")) ||
            text.startsWith(QLatin1String("@Point(")) || text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@"))) {
        return text.mid(1);
    }
    return text;
}

// "a//b/" and "a/b" name the same key.
QString NormalizedKey(const QString& key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

namespace IniText {

// The value of path (group "/" key) in an INI file's bytes; the last line
// that sets it wins. False when the file does not set it.
bool FindValue(const QByteArray& data, const QString& path, QTextCodec* codec, QVariant* value)
{
    const QString wanted = NormalizedKey(path);
    int at = 0;
    // A UTF-8 byte-order mark is skipped; it names the codec when none is set.
    if (data.startsWith("\xEF\xBB\xBF")) {
        at = 3;
        if (codec == nullptr) {
            codec = QTextCodec::codecForName("UTF-8");
        }
    }
    QString section;
    bool found = false;
    int lineStart = 0;
    int lineLength = 0;
    int equals = -1;
    while (ReadIniLine(data, &at, &lineStart, &lineLength, &equals)) {
        if (data.at(lineStart) == '[') {
            const int close = data.indexOf(']', lineStart);
            const int end = close == -1 || close >= at ? at : close;
            const QByteArray name = data.mid(lineStart + 1, end - lineStart - 1).trimmed();
            section.clear();
            if (qstricmp(name.constData(), "general") == 0) {
                continue;
            }
            if (qstricmp(name.constData(), "%general") == 0) {
                section = QString::fromLatin1(name.constData() + 1);
            } else {
                AppendIniKey(name, 0, name.size(), &section);
            }
            section += QLatin1Char('/');
            continue;
        }
        if (equals == -1) {
            continue;
        }
        int keyEnd = equals;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t')) {
            --keyEnd;
        }
        QString key = section;
        AppendIniKey(data, lineStart, keyEnd, &key);
        if (key == wanted) {
            *value = IniVariant(IniValueText(data, equals + 1, lineStart + lineLength, codec));
            found = true;
        }
    }
    return found;
}

} // namespace IniText
