#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickView>

#include "windowengine.h"
#include "windowupkeep.h"

namespace brimtile {

class ApprovalModel;
class Clock;
class DesktopSession;
class HeapTrimmer;

// The approval window: made, with its own QML engine, when a pairing request
// waits, then brought forward (out of the minimised state) each time the
// model asks for it and closed when no request waits any more. A window
// closed by hand stays closed until the request list changes again. It
// stays above normal windows, cannot be resized, and is centred when it is
// made. Once it has been closed for kReleaseDelay it is dropped with its
// engine, and the next request makes it again.
class ApprovalWindow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApprovalWindow)
public:
    static constexpr int kWidth = 340;
    static constexpr std::chrono::milliseconds kReleaseDelay{60000};

    struct Options {
        WindowEngine::Options engine;
        // Times the drop of a closed window; nothing keeps it. Not owned.
        Clock *clock = nullptr;
        // Takes back what a dropped window freed; nothing leaves it to the
        // heap. Not owned.
        HeapTrimmer *heap = nullptr;
        // Holds the token the window spends when it asks for the focus;
        // nothing leaves the token to Qt. Not owned.
        DesktopSession *session = nullptr;
    };

    // model is not owned and must outlive the window.
    ApprovalWindow(ApprovalModel &model, Options options, QObject *parent = nullptr);
    ~ApprovalWindow() override;

    bool isMade() const { return m_view != nullptr; }
    QQuickView *window() const { return m_view; }
    QQmlEngine *engine() const { return m_engine ? &m_engine->engine() : nullptr; }
    Appearance *appearance() const { return m_engine ? &m_engine->appearance() : nullptr; }

    // Drops the window and its engine now, unless it is shown.
    void release();

Q_SIGNALS:
    // The window was shown and asked for the focus.
    void presented();
    // The window was dropped (release()).
    void released();

private:
    void present();
    void dismiss();
    bool make();

    ApprovalModel &m_model;
    Options m_options;
    std::unique_ptr<WindowEngine> m_engine;
    QPointer<QQuickView> m_view;
    DropWhenHidden m_drop;
};

} // namespace brimtile
