#pragma once
// The width a node's row needs, measured in a font of the measure's own: a
// load takes a copy to the loader thread, where it shares nothing with the
// fonts the GUI thread paints with.
#include <QFont>
#include <QString>

#include "folvane_ui/rowwidthbound.h"

struct TreeNode;

namespace folvane {

// A name as a row shows it: on one line, each line or paragraph break drawn as
// its visible mark (LF as U+240A, CR as U+240D). The node keeps the real name.
QString shownName(const QString& name);

// The pixels text takes when a painter draws it in font on one line: its
// advance, and the ink of its last character that reaches past the advance.
// (QFontMetrics::boundingRect falls short of the painted text for long names.)
int paintedWidth(const QFont& font, const QString& text);

} // namespace folvane

class CRowMeasure
{
public:
    // Takes a font of its own from font; on the GUI thread.
    void setFont(const QFont& font);
    void setModes(int multiSelect, int checkMode)
    {
        m_nMultiSelect = multiSelect;
        m_nCheckMode = checkMode;
    }
    // A measure with a font of its own again, for another thread.
    CRowMeasure detachedCopy() const;

    // The row width of the node, at least the view's width; the layout is skipped
    // for names the bound shows to be short.
    int widthOf(const TreeNode* node) const;

    // The exact measurement, without the bound.
    static int exactWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font);
    // The row has a place for the check box, whether or not it shows one.
    static bool hasCheckPlace(int multiSelect, int checkMode, int rowType);

private:
    QFont m_font;
    CRowWidthBound m_bound; // of m_font
    int m_nMultiSelect = 1;
    int m_nCheckMode = 2;
};
