#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqml.h>

namespace brimtile {

// The file-or-folder chooser's listing: the items of one folder, folders
// first, then files, each by name (case aside); hidden items are left
// out. Roles: name, path, isFolder, glyph (a catalogue icon name). Any item,
// a folder too, can be chosen; the folder itself as well.
class FileChooserModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with a start folder")
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged FINAL)
    Q_PROPERTY(QString folderName READ folderName NOTIFY folderChanged FINAL)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY folderChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, IconRole };

    explicit FileChooserModel(QString startFolder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    // Moves to another folder; a path that is not a readable folder is
    // refused (false) and nothing changes.
    Q_INVOKABLE bool setFolder(const QString &folder);
    QString folderName() const;
    bool canGoUp() const;
    int count() const { return int(m_items.size()); }

    // Opens the folder at row (false for a file).
    Q_INVOKABLE bool open(int row);
    Q_INVOKABLE bool goUp();
    // The path of the item at row, or "".
    Q_INVOKABLE QString pathAt(int row) const;
    // Lists the folder again.
    Q_INVOKABLE void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void folderChanged();

private:
    struct Item {
        QString name;
        QString path;
        bool isFolder = false;
        QString icon;
    };
    static QList<Item> listing(const QString &folder);

    QString m_folder;
    QList<Item> m_items;
};

} // namespace brimtile
