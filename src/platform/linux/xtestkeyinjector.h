#pragma once

#include <QByteArray>

#include "platform/keyinjector.h"

struct _XDisplay;

namespace brimtile {

// Injects keys into an X11 display through the XTEST extension. The
// display is opened on first use (DISPLAY, or the name given) and kept.
// Where there is no X display or it lacks XTEST, isAvailable() is false.
class XTestKeyInjector final : public KeyInjector {
public:
    // displayName empty: the DISPLAY environment variable.
    explicit XTestKeyInjector(QByteArray displayName = {});
    ~XTestKeyInjector() override;
    XTestKeyInjector(const XTestKeyInjector &) = delete;
    XTestKeyInjector &operator=(const XTestKeyInjector &) = delete;

    bool isAvailable() override;
    bool keyDown(quint32 keysym) override;
    bool keyUp(quint32 keysym) override;
    bool flush() override;

private:
    bool ensureDisplay();
    bool send(quint32 keysym, bool down);

    QByteArray m_displayName;
    _XDisplay *m_display = nullptr;
    bool m_hasXTest = false;
};

} // namespace brimtile
