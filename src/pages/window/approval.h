#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include "pairing/pairing.h"

namespace brimtile {

// Where a pairing request came from, as a sentence for the user: this
// computer (loopback, also IPv4-mapped), "O pedido veio de <IPv4>." for any
// other IPv4 peer (the "::ffff:" prefix dropped), and the empty text for an
// IPv6 peer.
QString requestOrigin(const QString &address);

// The approval window's content and the rule for the window itself: the
// oldest pending request, with its question, its detail and the two
// decisions; and, after every change of the request list (several changes
// in one pass of the event loop count once, and once right after creation),
// presentRequested while a request waits, so that the window opens and
// comes forward, or dismissRequested when none waits, so that it closes.
class ApprovalModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(ApprovalModel)
    Q_PROPERTY(bool hasRequest READ hasRequest NOTIFY requestChanged FINAL)
    Q_PROPERTY(QString requestId READ requestId NOTIFY requestChanged FINAL)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY requestChanged FINAL)
    Q_PROPERTY(QString question READ question NOTIFY requestChanged FINAL)
    Q_PROPERTY(QString detail READ detail NOTIFY requestChanged FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
public:
    // pairing is not owned and must outlive the model.
    explicit ApprovalModel(Pairing &pairing, QObject *parent = nullptr);

    bool hasRequest() const { return m_request.has_value(); }
    QString requestId() const { return m_request ? m_request->id : QString(); }
    QString deviceName() const { return m_request ? m_request->deviceName : QString(); }
    // "Permitir que “<name>” use o Brimtile?"
    QString question() const;
    // "Ele vai poder ver e usar as ações deste Mac. <origin>"
    QString detail() const;
    // The window's title, "Pedido de conexão".
    QString title() const;

    // Approve or deny the request shown (by its id; one that stopped
    // waiting meanwhile is left alone).
    Q_INVOKABLE void allow();
    Q_INVOKABLE void refuse();

Q_SIGNALS:
    void requestChanged();
    void presentRequested();
    void dismissRequested();

private:
    void requestsChanged();
    void settle();

    Pairing &m_pairing;
    std::optional<Pairing::Request> m_request;
    bool m_settlePending = false;
};

} // namespace brimtile
