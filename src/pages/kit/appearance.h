#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include "platform/colorscheme.h"

namespace brimtile {

// What the desktop asks of the look: a dark colour scheme, and no motion.
// Unless forced, the scheme follows the desktop's preference, live, and
// where the desktop states none, the application palette (dark when its
// window colour is dark); reduced motion is set by whoever reads the
// desktop's setting (see readDesktopMotion()).
// Not final: QML's type registration derives from it.
class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(Appearance)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged FINAL)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged FINAL)
public:
    enum class Scheme {
        FollowDesktop,
        Light,
        Dark,
    };

    // desktop, when given, must outlive this (or be owned by a QObject
    // whose end it notices).
    explicit Appearance(ColorScheme *desktop = nullptr, QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    bool reduceMotion() const { return m_reduceMotion; }

    void setScheme(Scheme scheme);
    void setReduceMotion(bool reduce);

    // The scheme and motion the environment asks for: BRIMTILE_COLOR_SCHEME
    // ("dark" or "light") and BRIMTILE_REDUCE_MOTION ("1"), for people who
    // want them and for tests. Returns whether the motion was given, so that
    // the desktop's setting is not read over it.
    bool applyEnvironment();

Q_SIGNALS:
    void darkChanged();
    void reduceMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<ColorScheme> m_desktop;
    Scheme m_scheme = Scheme::FollowDesktop;
    bool m_dark = false;
    bool m_reduceMotion = false;
};

// Asks the desktop, without waiting for it, whether animations are off
// (GNOME's enable-animations, through gsettings) and sets appearance's
// reduced motion when the answer comes.
void readDesktopMotion(Appearance &appearance);

} // namespace brimtile
