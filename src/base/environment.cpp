/*
 * Copies the process's variables into a sorted map and hands them out as single values, changed
 * copies, or the lists that starting a program takes. Program lookup passes the map's PATH to the
 * shared functions of childprocess, so both follow one rule.
 */
#include "base/environment.h"

#include <QProcessEnvironment>

#include "base/childprocess.h"

namespace brimtile {

Environment Environment::inherited()
{
    Environment environment;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &name : process.keys())
        environment.m_variables.insert(name, process.value(name));
    environment.m_variables.remove(QString::fromLatin1(kActivationTokenVariable));
    return environment;
}

QString Environment::value(const QString &name, const QString &fallback) const
{
    // The fallback is for a missing name only; a variable set to an empty value gives that empty
    // value.
    return m_variables.value(name, fallback);
}

bool Environment::contains(const QString &name) const
{
    return m_variables.contains(name);
}

Environment Environment::with(const QString &name, const QString &value) const
{
    // QMap shares its data until one side is changed, so the insert leaves this object as it was.
    Environment changed = *this;
    changed.m_variables.insert(name, value);
    return changed;
}

Environment Environment::without(const QString &name) const
{
    Environment changed = *this;
    changed.m_variables.remove(name);
    return changed;
}

QByteArrayList Environment::entries() const
{
    QByteArrayList entries;
    entries.reserve(m_variables.size());
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        entries.append((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    return entries;
}

QProcessEnvironment Environment::processEnvironment() const
{
    QProcessEnvironment environment;
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    return environment;
}

QStringList Environment::pathCandidates(const QString &name) const
{
    // The qualified name is needed, as the member hides the free functions. Without a PATH the
    // list is empty.
    return brimtile::pathCandidates(value(QStringLiteral("PATH")), name);
}

std::optional<QString> Environment::findProgram(const QString &name) const
{
    return firstExecutable(pathCandidates(name));
}

} // namespace brimtile
