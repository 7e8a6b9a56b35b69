#pragma once
// An upper bound of a name's width in one font, from per-character metrics
// taken once: most names are far too short to make a row wider than 485, and
// the bound shows that without laying the text out. Printable ASCII only; any
// other character leaves the answer to the exact measurement.
#include <QFont>
#include <QString>
#include <array>

class CRowWidthBound
{
public:
    // Takes the metrics of a font; on the GUI thread.
    void setFont(const QFont& font);
    // True when the name is certainly no wider than limit pixels in that font.
    bool fits(const QString& name, int limit) const;

private:
    static constexpr int kFirst = 0x20;
    static constexpr int kLast = 0x7E;
    bool m_bValid = false;
    QString m_strFont;
    std::array<int, kLast - kFirst + 1> m_extent{}; // max(advance, right ink edge), rounded up
    int m_nLeftOverhang = 0;                        // widest ink left of the pen, over all characters
};
