#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace brimtile {

class DeckSettings;

// What the widgets page reads and changes of the deck settings, in the forms
// QML takes: widget keys and the raw names of the Show values.
class WidgetsPageModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetsPageModel)
public:
    explicit WidgetsPageModel(DeckSettings &settings, QObject *parent = nullptr);

    Q_INVOKABLE bool isShown(const QString &key) const;
    Q_INVOKABLE qint64 span(const QString &key) const;
    Q_INVOKABLE void setVisible(bool visible, const QString &key);
    Q_INVOKABLE void setSpan(qint64 span, const QString &key);
    Q_INVOKABLE void forgetAction(const QString &actionId);
    // The Show of a key by its raw name ("always", "whenAvailable", "never");
    // an unknown name changes nothing.
    Q_INVOKABLE QString showName(const QString &key) const;
    Q_INVOKABLE void setShowName(const QString &raw, const QString &key);

Q_SIGNALS:
    void valuesChanged();

private:
    QPointer<DeckSettings> m_settings;
};

} // namespace brimtile
