#include "actions/keypresser.h"

#include <QList>

#include "base/translations.h"
#include "platform/mackeymap.h"

namespace brimtile {

QString KeyPresser::noPermissionMessage()
{
    return Translations::localized(QStringLiteral(
        "O Brimtile precisa da permissão de Acessibilidade no Mac para apertar atalhos. Veja em Botões, na janela do Brimtile."));
}

QString KeyPresser::failedMessage()
{
    return Translations::localized(QStringLiteral("O Mac não deixou apertar este atalho."));
}

KeyPresser::KeyPresser(std::shared_ptr<KeyInjector> injector)
    : m_injector(std::move(injector))
{
}

bool KeyPresser::canPress()
{
    return m_injector && m_injector->isAvailable();
}

ActionFailure KeyPresser::stepFailed()
{
    // A display that went away while pressing (its server restarted) is not
    // there to take keys: the same answer as no display at all.
    if (!canPress())
        return ActionFailure::unavailable(noPermissionMessage());
    return ActionFailure::failed(failedMessage());
}

ActionResult KeyPresser::press(quint16 keyCode, quint64 modifiers)
{
    if (!canPress())
        return ActionFailure::unavailable(noPermissionMessage());
    const auto key = keysymForMacKeyCode(keyCode);
    if (!key)
        return ActionFailure::failed(failedMessage());

    QList<quint32> down;
    auto releaseAll = [&] {
        for (auto it = down.crbegin(); it != down.crend(); ++it)
            m_injector->keyUp(*it);
        down.clear();
        m_injector->flush();
    };

    for (const quint32 modifier : modifierKeysyms(modifiers)) {
        if (!m_injector->keyDown(modifier)) {
            releaseAll();
            return stepFailed();
        }
        down << modifier;
    }
    if (!m_injector->keyDown(*key)) {
        releaseAll();
        return stepFailed();
    }
    down << *key;
    while (!down.isEmpty()) {
        if (!m_injector->keyUp(down.constLast())) {
            releaseAll();
            return stepFailed();
        }
        down.removeLast();
    }
    if (!m_injector->flush())
        return stepFailed();
    return std::nullopt;
}

} // namespace brimtile
