// CommonUtils: text cut by pixel width, the UI font family, the locale codec, base64.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextCodec>
#include <vector>

#include "base_ui/utils/base64.h"
#include "base_ui/utils/commonutils.h"

namespace {

struct Cut
{
    QStringList pieces; // each reached its limit with its last code unit
    QString rest;       // what follows the last cut, when it has any width
};

// Cuts text left to right: a piece grows one code unit at a time and ends as soon
// as its width reaches the current limit (reaches(width, index of the piece)).
template <typename Reaches> Cut CutByWidth(const QString& text, const QFontMetrics& metrics, Reaches reaches)
{
    Cut cut;
    const int length = text.length();
    int start = 0;
    for (int end = 0; end < length; ++end) {
        const QString piece = text.mid(start, end - start + 1);
        if (reaches(metrics.horizontalAdvance(piece), cut.pieces.size())) {
            cut.pieces << piece;
            start = end + 1;
        }
    }
    const QString rest = text.mid(start);
    if (!rest.isEmpty() && metrics.horizontalAdvance(rest) > 0) {
        cut.rest = rest;
    }
    return cut;
}

} // namespace

QStringList CommonUtils::getLabelLines(QString text, int firstWidth, int width, const QFontMetrics& metrics)
{
    const int firstLimit = firstWidth > 10 ? firstWidth : width;
    if (metrics.horizontalAdvance(text) <= firstWidth) {
        return QStringList() << text;
    }
    if (text.length() < 1) {
        return QStringList();
    }
    Cut cut = CutByWidth(text, metrics, [firstLimit, width](int pieceWidth, int index) {
        return pieceWidth >= (index == 0 ? firstLimit : width);
    });
    if (!cut.rest.isEmpty()) {
        cut.pieces << cut.rest;
    }
    return cut.pieces;
}

QString CommonUtils::getWrappedText(QString text, std::uint32_t width, const QFontMetrics& metrics,
                                    const QString& separator)
{
    if (static_cast<std::uint32_t>(metrics.horizontalAdvance(text)) <= width) {
        return text;
    }
    const Cut cut = CutByWidth(text, metrics, [width](int pieceWidth, int) {
        return static_cast<std::uint32_t>(pieceWidth) >= width;
    });
    QString result;
    for (const QString& piece : cut.pieces) {
        result += piece;
        result += separator;
    }
    result += cut.rest;
    return result;
}

QString CommonUtils::getFontFamily()
{
    const QStringList families = QFontDatabase().families();
    const QString preferred[] = {
        QString::fromUtf8("Microsoft YaHei UI"),
        QString::fromUtf8("\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91"), // 微软雅黑
        QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93")};                        // 宋体
    for (const QString& family : preferred) {
        if (families.contains(family, Qt::CaseSensitive)) {
            return family;
        }
    }
    return QFont().defaultFamily();
}

void CommonUtils::setCodecForLocale(QString name)
{
    // An unknown name gives no codec, which returns the locale to the system's default.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(name.toUtf8()));
}

std::string CommonUtils::ParseBase64(QString text)
{
    const QByteArray bytes = text.toUtf8();
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t size = Base64Decode(bytes.constData(), length, nullptr, 0);
    if (size == 0) {
        return std::string();
    }
    std::vector<unsigned char> buffer(size);
    const std::uint32_t decoded = Base64Decode(bytes.constData(), length, buffer.data(), size);
    return std::string(reinterpret_cast<const char*>(buffer.data()), decoded);
}

QString CommonUtils::StringToBase64(std::string bytes)
{
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFull) {
        return QString();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t size = Base64Encode(in, length, nullptr, 0);
    if (size == 0 || size > 0x7FFFFFFFu) {
        return QString();
    }
    std::vector<char> buffer(size);
    const std::uint32_t encoded = Base64Encode(in, length, buffer.data(), size);
    return QString::fromLocal8Bit(buffer.data(), static_cast<int>(encoded));
}
