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
            return ActionFailure::failed(failedMessage());
        }
        down << modifier;
    }
    if (!m_injector->keyDown(*key)) {
        releaseAll();
        return ActionFailure::failed(failedMessage());
    }
    down << *key;
    while (!down.isEmpty()) {
        if (!m_injector->keyUp(down.constLast())) {
            releaseAll();
            return ActionFailure::failed(failedMessage());
        }
        down.removeLast();
    }
    if (!m_injector->flush())
        return ActionFailure::failed(failedMessage());
    return std::nullopt;
}

} // namespace brimtile
