#pragma once

#include <map>
#include <optional>

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

#include "base/iconcatalog.h"

namespace brimtile {

// The icons the icon picker shows: every name of the catalogue, or those
// that the search finds by English name or Portuguese keyword. Roles:
// name (the icon's name) and selected (whether it is the chosen glyph).
// The list follows query; selection follows the name, not the position.
class IconPickerModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the icon catalogue")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(QString caption READ caption NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, SelectedRole };

    IconPickerModel(IconCatalog catalog, QString glyph, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    int count() const { return int(m_shown.size()); }
    // "%lld ícones · nomes em inglês, como music, games ou home".
    QString caption() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The search text as a query: trimmed of white space at both ends (not
    // of line breaks), lower case, without diacritics, spaces as "_".
    static QString normalizedQuery(const QString &search);
    // Portuguese keyword → the English terms it finds (94 keywords).
    static const std::map<QString, QStringList> &keywords();
    // The one keyword whose terms a query adds, or nothing: the keyword
    // equal to the query; else the first, alphabetically, that starts with
    // it; else the longest that the query starts with.
    static std::optional<QString> keywordFor(const QString &query);
    // The names, in their order, that contain the query or a term of its
    // keyword; all of them for an empty query.
    static QStringList matches(const QString &search, const QStringList &names);

Q_SIGNALS:
    void queryChanged();
    void glyphChanged();
    void countChanged();

private:
    IconCatalog m_catalog;
    QString m_glyph;
    QString m_query;
    QStringList m_shown;
};

} // namespace brimtile
