/*
 * Mirrors the updater's flags into properties that views can bind to, and passes the user's
 * commands the other way. Commands are forwarded only once start() has run. From then on the
 * updater's flag callback queues readFlags(), the one place where the cached flags change and
 * where only differences are signalled.
 */
#include "updatesmodel.h"

#include <QPointer>

#include "textarguments.h"
#include "platform/updater.h"

namespace brimtile {

UpdatesModel::UpdatesModel(Updater &updater, QString siteDomain, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
    , m_siteDomain(std::move(siteDomain))
{
}

bool UpdatesModel::updatesItself() const
{
    return m_updater.canUpdateItself();
}

void UpdatesModel::start()
{
    if (m_running || !updatesItself())
        return;
    m_updater.start();
    // Set before the signal, so that a handler that calls checkNow() or setChecksAutomatically()
    // at once gets through.
    m_running = true;
    Q_EMIT isRunningChanged();
    // The updater may outlive the model, so the callback holds a QPointer, which turns null with
    // the model.
    m_updater.setOnFlagsChange([self = QPointer<UpdatesModel>(this)] {
        // Read again on the next pass of the main loop, if still there.
        if (self)
            QMetaObject::invokeMethod(self, &UpdatesModel::readFlags, Qt::QueuedConnection);
    });
    // Fetches the first values directly instead of depending on a callback to come.
    readFlags();
}

void UpdatesModel::setChecksAutomatically(bool on)
{
    if (m_running)
        m_updater.setChecksAutomatically(on);
    if (on != m_checksAutomatically)
        Q_EMIT checksAutomaticallyChanged(); // the switch shows the stored value until then
}

QString UpdatesModel::title() const
{
    return updatesItself() ? switchTitle() : tr("Atualizações");
}

QString UpdatesModel::switchTitle() const
{
    return tr("Buscar atualizações sozinho");
}

QString UpdatesModel::subtitle() const
{
    if (!updatesItself())
        return tr("O Brimtile não se atualiza sozinho: uma versão nova se instala pelo gerenciador de pacotes do sistema.");
    return withArguments(tr("Uma vez por dia, o Brimtile confere em %@ se há uma versão nova."), {m_siteDomain});
}

QString UpdatesModel::checkTitle() const
{
    return tr("Buscar atualizações…");
}

void UpdatesModel::checkNow()
{
    if (m_running)
        m_updater.checkNow();
}

void UpdatesModel::readFlags()
{
    const bool canCheck = m_updater.canCheck();
    const bool automatic = m_updater.checksAutomatically();
    if (canCheck != m_canCheck) {
        m_canCheck = canCheck;
        Q_EMIT canCheckChanged();
    }
    if (automatic != m_checksAutomatically) {
        m_checksAutomatically = automatic;
        Q_EMIT checksAutomaticallyChanged();
    }
}

} // namespace brimtile
