#pragma once
// Product texts in the string tables, replaced per language by the values an
// installation configures in "./cfg/product_res.ini".
#include <QList>
#include <QMap>
#include <QString>

class LoadLogoPool
{
public:
    // The text with the current language's replacements applied (exact case, in list order).
    static QString replace(QString text);

    LoadLogoPool();

    // Fills one language's map (default text -> replacement) and list (default texts).
    void LoadProductText(QMap<QString, QString>* map, QList<QString>* list, QString language);
    // Reads logo_text.xml: map key -> default text, list of default texts. 0 or -1.
    int LoadLogoTextXml(const QString& path, QMap<QString, QString>* map, QList<QString>* list);

private:
    QMap<QString, QString> m_mapChinese;
    QMap<QString, QString> m_mapComplex;
    QMap<QString, QString> m_mapEnglish;
    QList<QString> m_listChinese;
    QList<QString> m_listComplex;
    QList<QString> m_listEnglish;
};
