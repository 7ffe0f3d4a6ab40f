#pragma once

#include <QObject>
#include <QString>

#include "platform/networklink.h"

class QSocketNotifier;

namespace brimtile {

// The network link read from the kernel's sysfs tree (class/net under the
// root's sys folder). The first question opens a route netlink socket that
// tells of every link change and queues the first update; each update reads
// the interfaces again. Without the socket only that first update comes.
class SysfsNetworkLink final : public QObject, public NetworkLink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SysfsNetworkLink)
public:
    // root: the file-system root, "/" on a real machine.
    explicit SysfsNetworkLink(const QString &root = QStringLiteral("/"), QObject *parent = nullptr);
    ~SysfsNetworkLink() override;

    bool isUp() override;

    // Whether a Wi-Fi or wired Ethernet interface of real hardware under
    // netFolder (".../sys/class/net") is up, read now.
    static bool readLinks(const QString &netFolder);

private:
    void start();
    void update();
    void drain();

    QString m_netFolder;
    bool m_started = false;
    bool m_up = true;
    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace brimtile
