#include "folvane_ui/rowmeasure.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/pickergeometry.h"
#include "folvane_ui/treenode.h"

void CRowMeasure::setFont(const QFont& font)
{
    // Not a copy that shares its data with the font of a painted widget.
    QFont own;
    own.fromString(font.toString());
    m_font = own;
    m_bound.setFont(m_font);
}

CRowMeasure CRowMeasure::detachedCopy() const
{
    CRowMeasure copy;
    copy.m_font.fromString(m_font.toString());
    copy.m_bound = m_bound;
    copy.m_nMultiSelect = m_nMultiSelect;
    copy.m_nCheckMode = m_nCheckMode;
    return copy;
}

int CRowMeasure::widthOf(const TreeNode* node) const
{
    // The widest layout is the one with a check box's place.
    if (m_bound.fits(node->strName, folvane::kRowWidth - folvane::rowWidthFor(node->nDepth, true, 0))) {
        return folvane::kRowWidth;
    }
    return exactWidth(node, m_nMultiSelect, m_nCheckMode, m_font);
}

bool CRowMeasure::hasCheckPlace(int multiSelect, int checkMode, int rowType)
{
    return multiSelect == 1 && (checkMode != CHECK_FILE_ONLY || rowType == NODE_FILE);
}

int CRowMeasure::exactWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font)
{
    if (node == nullptr) {
        return folvane::kRowWidth;
    }
    const int t = folvane::paintedWidth(font, folvane::shownName(node->strName));
    const int width =
        folvane::rowWidthFor(node->nDepth, hasCheckPlace(multiSelect, checkMode, node->eType), t);
    return width < folvane::kRowWidth ? folvane::kRowWidth : width;
}

namespace folvane {

namespace {

// The visible mark of a line or paragraph break; null for any other character.
QChar breakMark(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:                            // line feed
    case 0x000B:                            // line tabulation
    case 0x000C:                            // form feed
    case 0x000D:                            // carriage return
        return QChar(0x2400 + c.unicode()); // the control pictures block
    case 0x0085:                            // next line
    case 0x2028:                            // line separator
    case 0x2029:                            // paragraph separator
        return QChar(0x2424);               // symbol for newline
    default:
        return QChar();
    }
}

} // namespace

int paintedWidth(const QFont& font, const QString& text)
{
    if (text.isEmpty()) {
        return 0;
    }
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(text);
    width -= std::min<qreal>(0, metrics.rightBearing(text.back()));
    // Positions are rounded when painted: never less than the whole-pixel advance.
    return std::max(static_cast<int>(std::ceil(width)), QFontMetrics(font).horizontalAdvance(text));
}

QString shownName(const QString& name)
{
    QString shown = name; // shares the text until a break is found
    for (int i = 0; i < name.size(); ++i) {
        const QChar mark = breakMark(name.at(i));
        if (!mark.isNull()) {
            shown[i] = mark;
        }
    }
    return shown;
}

} // namespace folvane
