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
    m_marks = folvane::BreakMarks(m_font);
}

CRowMeasure CRowMeasure::detachedCopy() const
{
    CRowMeasure copy;
    copy.m_font.fromString(m_font.toString());
    copy.m_bound = m_bound;
    copy.m_marks = m_marks;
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
    return exactWidth(node, m_nMultiSelect, m_nCheckMode, m_font, &m_marks);
}

bool CRowMeasure::hasCheckPlace(int multiSelect, int checkMode, int rowType)
{
    return multiSelect == 1 && (checkMode != CHECK_FILE_ONLY || rowType == NODE_FILE);
}

int CRowMeasure::exactWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font,
                            const folvane::BreakMarks* marks)
{
    if (node == nullptr) {
        return folvane::kRowWidth;
    }
    const QString& name = node->strName;
    const QString shown = marks != nullptr                        ? marks->shown(name)
                          : folvane::BreakMarks::holdsBreak(name) ? folvane::BreakMarks(font).shown(name)
                                                                  : name;
    const int t = folvane::paintedWidth(font, shown);
    const int width =
        folvane::rowWidthFor(node->nDepth, hasCheckPlace(multiSelect, checkMode, node->eType), t);
    return width < folvane::kRowWidth ? folvane::kRowWidth : width;
}

namespace folvane {

namespace {

struct BreakKind
{
    ushort breakChar;
    ushort candidates[2]; // drawn marks, most fitting first; 0 ends the list
    const char* letters;  // the mark any font can draw
};

const BreakKind kBreakKinds[BreakMarks::kKinds] = {
    {0x000A, {0x240A, 0x21B4}, "<LF>"},  // line feed: its control picture, or a corner arrow down
    {0x000D, {0x240D, 0x21B5}, "<CR>"},  // carriage return: its picture, or the return arrow
    {0x000B, {0x240B, 0x21A7}, "<VT>"},  // line tabulation
    {0x000C, {0x240C, 0x21A1}, "<FF>"},  // form feed
    {0x0085, {0x2424, 0x21B2}, "<NEL>"}, // next line
    {0x2028, {0x21A9, 0}, "<LS>"},       // line separator
    {0x2029, {0x00B6, 0}, "<PS>"},       // paragraph separator: the pilcrow
};

int kindOf(QChar c)
{
    for (int kind = 0; kind < BreakMarks::kKinds; ++kind) {
        if (kBreakKinds[kind].breakChar == c.unicode()) {
            return kind;
        }
    }
    return -1;
}

} // namespace

BreakMarks::BreakMarks()
{
    for (int kind = 0; kind < kKinds; ++kind) {
        m_marks[static_cast<std::size_t>(kind)] = QString::fromLatin1(kBreakKinds[kind].letters);
    }
}

BreakMarks::BreakMarks(const QFont& font) : BreakMarks()
{
    const QFontMetrics metrics(font);
    for (int kind = 0; kind < kKinds; ++kind) {
        for (const ushort mark : kBreakKinds[kind].candidates) {
            if (mark != 0 && metrics.inFontUcs4(mark)) {
                m_marks[static_cast<std::size_t>(kind)] = QString(QChar(mark));
                break;
            }
        }
    }
}

QChar BreakMarks::breakOf(int kind)
{
    Q_ASSERT(kind >= 0 && kind < kKinds);
    return QChar(kBreakKinds[kind].breakChar);
}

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

bool BreakMarks::holdsBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return kindOf(c) >= 0; });
}

QString BreakMarks::shown(const QString& text) const
{
    if (!holdsBreak(text)) {
        return text;
    }
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const int kind = kindOf(text.at(i));
        if (kind < 0) {
            shown.append(text.at(i));
        } else {
            shown.append(markOf(kind));
        }
    }
    return shown;
}

} // namespace folvane
