#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace brimtile {

class Updater;

// The app's software updates over its updater, as the tray menu and the
// updates row show them: whether a check may start now, whether the updater
// checks by itself, whether it runs at all, and the row's texts. Where the
// app does not update itself (a package manager installs new versions)
// nothing starts, the row says so instead of promising checks, and the views
// leave out the check command and the switch.
class UpdatesModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(UpdatesModel)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged FINAL)
    Q_PROPERTY(bool checksAutomatically READ checksAutomatically WRITE setChecksAutomatically NOTIFY checksAutomaticallyChanged FINAL)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged FINAL)
    Q_PROPERTY(bool updatesItself READ updatesItself CONSTANT FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString switchTitle READ switchTitle CONSTANT FINAL)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT FINAL)
    Q_PROPERTY(QString checkTitle READ checkTitle CONSTANT FINAL)
public:
    // updater is not owned and must outlive the model. siteDomain: the
    // update site's name, quoted in the subtitle.
    UpdatesModel(Updater &updater, QString siteDomain, QObject *parent = nullptr);

    // Starts the updater once, where the app updates itself; later calls
    // and systems with a package manager do nothing.
    void start();

    bool canCheck() const { return m_canCheck; }
    bool checksAutomatically() const { return m_checksAutomatically; }
    // Asks the updater; the value follows once the updater reports it.
    void setChecksAutomatically(bool on);
    bool isRunning() const { return m_running; }
    // Whether the app updates itself here; false where a package manager
    // installs new versions: then there is nothing to check or switch.
    bool updatesItself() const;

    // The row's title: "Buscar atualizações sozinho", or "Atualizações"
    // where the app does not update itself.
    QString title() const;
    // The switch's label, "Buscar atualizações sozinho".
    QString switchTitle() const;
    // "Uma vez por dia, o Brimtile confere em <site> se há uma versão nova.",
    // or, where the app does not update itself, that the system's package
    // manager installs new versions.
    QString subtitle() const;
    // "Buscar atualizações…"
    QString checkTitle() const;

    // A check the user asked for; nothing before the updater runs.
    Q_INVOKABLE void checkNow();

Q_SIGNALS:
    void canCheckChanged();
    void checksAutomaticallyChanged();
    void isRunningChanged();

private:
    void readFlags();

    Updater &m_updater;
    QString m_siteDomain;
    bool m_canCheck = false;
    bool m_checksAutomatically = false;
    bool m_running = false;
};

} // namespace brimtile
