/*
 * Turns the list of pending pairing requests into the one question the approval window shows.
 * Every change of the list is taken over at once into m_request, which the texts and both
 * decisions read. The order to open or close the window waits for settle(), queued on the event
 * loop, so that it follows the state the list has reached by then.
 */
#include "approval.h"

#include "textarguments.h"

namespace brimtile {

namespace {

// The texts of the pairing road on this side.
class PairingTexts {
    Q_DECLARE_TR_FUNCTIONS(PairingTexts)
public:
    static QString thisComputer() { return tr("O pedido veio deste Mac."); }
    static QString from(const QString &address) { return withArguments(tr("O pedido veio de %@."), {address}); }
};

} // namespace

QString requestOrigin(const QString &address)
{
    QString rest = address;
    if (rest.startsWith(QLatin1String("::ffff:")))
        rest = rest.mid(7);
    if (rest == QLatin1String("::1") || rest.startsWith(QLatin1String("127.")))
        return PairingTexts::thisComputer();
    if (rest.contains(QLatin1Char(':')))
        return {};
    return PairingTexts::from(rest);
}

ApprovalModel::ApprovalModel(Pairing &pairing, QObject *parent)
    : QObject(parent)
    , m_pairing(pairing)
{
    connect(&m_pairing, &Pairing::requestsChanged, this, &ApprovalModel::requestsChanged);
    // Takes over a request that was already waiting. The settle() it queues runs only after the
    // constructor has returned, so the owner can still connect to the signals.
    requestsChanged();
}

QString ApprovalModel::question() const
{
    if (!m_request)
        return {};
    return withArguments(tr("Permitir que “%@” use o Brimtile?"), {m_request->deviceName});
}

QString ApprovalModel::detail() const
{
    if (!m_request)
        return {};
    return withArguments(tr("Ele vai poder ver e usar as ações deste Mac. %@"), {requestOrigin(m_request->address)});
}

QString ApprovalModel::title() const
{
    return tr("Pedido de conexão");
}

void ApprovalModel::allow()
{
    if (m_request)
        m_pairing.approve(m_request->id);
}

void ApprovalModel::refuse()
{
    if (m_request)
        m_pairing.deny(m_request->id);
}

void ApprovalModel::requestsChanged()
{
    const QList<Pairing::Request> pending = m_pairing.pendingRequests();
    std::optional<Pairing::Request> first;
    if (!pending.isEmpty())
        first = pending.first();
    // Compared by id and before the move, which replaces the old value. When only one side holds a
    // request the first half is already true, so an empty m_request is never read.
    const bool changed = first.has_value() != m_request.has_value() || (first && first->id != m_request->id);
    m_request = std::move(first);
    if (changed)
        Q_EMIT requestChanged();
    if (!m_settlePending) {
        m_settlePending = true;
        QMetaObject::invokeMethod(this, &ApprovalModel::settle, Qt::QueuedConnection);
    }
}

void ApprovalModel::settle()
{
    // Cleared before the signals go out, so that a list change caused by a slot queues a new
    // settle().
    m_settlePending = false;
    if (m_request)
        Q_EMIT presentRequested();
    else
        Q_EMIT dismissRequested();
}

} // namespace brimtile
