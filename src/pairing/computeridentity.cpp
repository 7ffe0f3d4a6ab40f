/*
 * Builds what decks learn about this computer: a lasting id, a display name, its URL and the
 * service record.
 */
#include "pairing/computeridentity.h"

#include <QUuid>

#include "base/translations.h"
#include "platform/hostnames.h"
#include "platform/userdefaults.h"

namespace brimtile {

namespace {

QString storedOrNewID(UserDefaults &defaults)
{
    // A stored id wins, so AppData::migrateFromSandbox() has to run before the identity is built;
    // otherwise this run goes on under another id than the one brought over.
    if (auto stored = defaults.string(UserDefaults::kComputerID))
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setString(UserDefaults::kComputerID, id);
    return id;
}

} // namespace

ComputerIdentity::ComputerIdentity(UserDefaults &defaults, const HostNames &hostNames)
    : id(storedOrNewID(defaults))
    , name(hostNames.computerName().value_or(Translations::localized(QStringLiteral("Mac"))))
{
    // Without a local host name the member stays empty and deckURL() uses localhost.
    if (auto local = hostNames.localHostName())
        localHostName = *local + QStringLiteral(".local");
}

ComputerIdentity::ComputerIdentity(QString id, QString name, std::optional<QString> localHostName)
    : id(std::move(id))
    , name(std::move(name))
    , localHostName(std::move(localHostName))
{
}

std::optional<QUrl> ComputerIdentity::deckURL(quint16 port) const
{
    const QString text = QStringLiteral("http://") + localHostName.value_or(QStringLiteral("localhost"))
        + QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
    // StrictMode refuses a malformed text instead of repairing it, so a host name with a space in
    // it gives nothing.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

ComputerIdentity::TxtRecord ComputerIdentity::txtRecord() const
{
    return {
        {QStringLiteral("proto"), QStringLiteral("1")},
        {QStringLiteral("id"), id},
        {QStringLiteral("os"), operatingSystemName()},
    };
}

} // namespace brimtile
