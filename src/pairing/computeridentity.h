#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QUrl>

namespace brimtile {

class HostNames;
class UserDefaults;

// Who this computer is to decks: its stored id, its name and the host name it
// announces on the local network. Built once per run.
struct ComputerIdentity {
    using TxtRecord = std::vector<std::pair<QString, QString>>;

    // Takes the stored "computerID", or makes a new upper-case UUID and
    // stores it; takes the names from hostNames.
    ComputerIdentity(UserDefaults &defaults, const HostNames &hostNames);
    ComputerIdentity(QString id, QString name, std::optional<QString> localHostName);

    QString id;
    QString name;                         // "Mac" (translated) when the system has none
    std::optional<QString> localHostName; // "<host>.local", or nothing

    // "http://<localHostName or localhost>:<port>/", or nothing when that
    // does not parse as a URL.
    std::optional<QUrl> deckURL(quint16 port) const;

    // The service record: exactly proto, id and os, in this order.
    TxtRecord txtRecord() const;

    bool operator==(const ComputerIdentity &) const = default;
};

} // namespace brimtile
