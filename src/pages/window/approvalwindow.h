#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickView>

class QQmlEngine;

namespace brimtile {

class ApprovalModel;

// The approval window: made, with its own QML engine, when a pairing request
// first waits, then brought forward each time the model asks for it and
// closed when no request waits any more. A window closed by hand stays
// closed until the request list changes again. It stays above normal
// windows, cannot be resized, and is centred once, when it is made.
class ApprovalWindow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApprovalWindow)
public:
    static constexpr int kWidth = 340;

    // model is not owned and must outlive the window.
    explicit ApprovalWindow(ApprovalModel &model, QObject *parent = nullptr);
    ~ApprovalWindow() override;

    bool isMade() const { return m_view != nullptr; }
    QQuickView *window() const { return m_view; }

Q_SIGNALS:
    // The window was shown and asked for the focus.
    void presented();

private:
    void present();
    void dismiss();
    bool make();

    ApprovalModel &m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickView> m_view;
};

} // namespace brimtile
