/*
 * Answers cheaply whether a name is short enough for a width, from a table of per-character
 * extents rebuilt only when the font changes. False does not mean too wide, only that the exact
 * measurement is needed, as CRowMeasure::widthOf then does.
 */
#include "folvane_ui/rowwidthbound.h"

#include <QFontMetricsF>
#include <QRectF>
#include <algorithm>
#include <cmath>

void CRowWidthBound::setFont(const QFont& font)
{
    const QString key = font.toString();
    if (m_bValid && key == m_strFont) {
        return;
    }
    const QFontMetricsF metrics(font);
    m_nLeftOverhang = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        const QChar ch(static_cast<ushort>(c));
        const QRectF ink = metrics.boundingRect(ch);
        // Ink can reach past the advance, as in slanted letters, so the larger of the two counts.
        const qreal extent = std::max(metrics.horizontalAdvance(ch), ink.right());
        m_extent[static_cast<std::size_t>(c - kFirst)] = static_cast<int>(std::ceil(extent));
        m_nLeftOverhang =
            std::max(m_nLeftOverhang, static_cast<int>(std::ceil(std::max<qreal>(0, -ink.left()))));
    }
    m_strFont = key;
    m_bValid = true;
}

// At depth 0 widthOf passes a limit of 485 - 85 = 400.
bool CRowWidthBound::fits(const QString& name, int limit) const
{
    if (!m_bValid) {
        return false;
    }
    // Each character also gets a pixel for kerning, ligatures and rounding.
    int bound = m_nLeftOverhang + 2;
    for (const QChar ch : name) {
        const ushort c = ch.unicode();
        if (c < kFirst || c > kLast) {
            return false;
        }
        bound += m_extent[static_cast<std::size_t>(c - kFirst)] + 1;
        if (bound > limit) {
            return false;
        }
    }
    return true;
}
