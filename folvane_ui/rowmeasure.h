#pragma once
// The width a node's row needs, measured in a font of the measure's own: a
// load takes a copy to the loader thread, where it shares nothing with the
// fonts the GUI thread paints with.
#include <QFont>
#include <QString>
#include <array>

#include "folvane_ui/rowwidthbound.h"

struct TreeNode;

namespace folvane {

// What stands for each kind of line or paragraph break when a name or a title
// is shown on one line in a font: for each kind the first of its marks that the
// font can draw (a control picture, else an arrow or sign), else a text of
// plain letters ("<LF>"). Each kind keeps a mark of its own. Values only.
class BreakMarks
{
public:
    // The plain-letter marks, for no font in particular.
    BreakMarks();
    explicit BreakMarks(const QFont& font);

    // text on one line, each break as its mark; text without breaks comes back shared.
    QString shown(const QString& text) const;
    static bool holdsBreak(const QString& text);

    // The kinds of breaks, and the mark that stands for one of them.
    static constexpr int kKinds = 7;
    static QChar breakOf(int kind);
    const QString& markOf(int kind) const { return m_marks[static_cast<std::size_t>(kind)]; }

private:
    std::array<QString, kKinds> m_marks;
};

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
    // The marks of the font, which rows show names with.
    const folvane::BreakMarks& breakMarks() const { return m_marks; }

    // The row width of the node, at least the view's width; the layout is skipped
    // for names the bound shows to be short.
    int widthOf(const TreeNode* node) const;

    // The exact measurement, without the bound; marks are font's own unless given.
    static int exactWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font,
                          const folvane::BreakMarks* marks = nullptr);
    // The row has a place for the check box, whether or not it shows one.
    static bool hasCheckPlace(int multiSelect, int checkMode, int rowType);

private:
    QFont m_font;
    CRowWidthBound m_bound;      // of m_font
    folvane::BreakMarks m_marks; // of m_font
    int m_nMultiSelect = 1;
    int m_nCheckMode = 2;
};
