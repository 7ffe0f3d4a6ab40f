#pragma once

#include <QByteArray>

#include "platform/keyinjector.h"

struct _XDisplay;

namespace brimtile {

// Injects keys into an X11 display through the XTEST extension. The
// display is opened on first use (DISPLAY, or the name given) and kept.
// Where there is no X display or it lacks XTEST, isAvailable() is false.
// When the connection is lost (the X server or Xwayland restarted), the
// call that notices fails, the connection is dropped, and the next use
// connects again; the process carries on.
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
    // The key that produces keysym on the display's keyboard, 0 when none.
    quint8 keycodeFor(quint32 keysym);
    // After a call: false, with the connection dropped, when it was lost.
    bool stillConnected();
    void closeDisplay();

    static void onConnectionLost(_XDisplay *display, void *injector);

    QByteArray m_displayName;
    _XDisplay *m_display = nullptr;
    bool m_hasXTest = false;
    bool m_lost = false;
};

} // namespace brimtile
