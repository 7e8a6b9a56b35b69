#include "folvane_ui/rowmeasure.h"

#include <QFontMetrics>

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
    // The widest layout adds 85 pixels and 21 per level to the name.
    if (m_bound.fits(node->strName, folvane::kRowWidth - 85 - 21 * node->nDepth)) {
        return folvane::kRowWidth;
    }
    return exactWidth(node, m_nMultiSelect, m_nCheckMode, m_font);
}

int CRowMeasure::exactWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font)
{
    if (node == nullptr) {
        return folvane::kRowWidth;
    }
    const int t = QFontMetrics(font).boundingRect(node->strName).width();
    const int d = node->nDepth;
    int width;
    if (multiSelect != 1) {
        width = 21 * d + 68 + t;
    } else if (checkMode != CHECK_FILE_ONLY || node->eType == NODE_FILE) {
        width = 21 * d + 85 + t;
    } else {
        width = 21 * d + 68 + t;
    }
    return width < folvane::kRowWidth ? folvane::kRowWidth : width;
}
