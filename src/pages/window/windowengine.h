#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;

namespace brimtile {

class Appearance;
class ColorScheme;

// The QML engine behind one of the app's windows, set up one way for every
// window: the Brimtile.Pages module, the app's language, the image
// providers the pages read ("icon", "qr", "appicon") and an Appearance whose
// colour scheme the module's Styles follow. A window makes one when it is
// built and drops it with the window.
class WindowEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowEngine)
public:
    struct Options {
        // Where the icon catalogue's SVGs are; nothing draws no icons.
        std::optional<QString> iconFolder;
        // The app's language (its translator's), for the engine and the app
        // icons' names.
        QString language;
        // Whether to ask the desktop for its animation setting.
        bool readDesktopMotion = true;
        // The desktop's light or dark preference, which the windows follow
        // live; nothing follows Qt's palette alone. Not owned.
        ColorScheme *colorScheme = nullptr;
    };

    // Also chooses the scene graph of every window (chooseSceneGraph()).
    explicit WindowEngine(const Options &options, QObject *parent = nullptr);
    ~WindowEngine() override;

    // The app's windows draw with Qt Quick's software scene graph, unless
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND asks for another: the CPU draws
    // them, no OpenGL driver is loaded (it would stay mapped after the
    // window was dropped), and a window opens sooner. Takes effect for the
    // windows made after it, so before the first.
    static void chooseSceneGraph();

    QQmlEngine &engine() { return *m_engine; }
    Appearance &appearance() { return *m_appearance; }

    // Makes the object of the QML file at url with properties as its initial
    // properties; nothing, with the reason in error, when it cannot be made.
    // The caller owns what is made.
    QObject *create(const QUrl &url, const QVariantMap &properties, QString *error);

    // Makes the module's Styles of this engine follow the appearance's
    // scheme; made is an object made here from a file that imports the
    // module.
    void followScheme(QObject &made);

private:
    std::unique_ptr<QQmlEngine> m_engine;
    Appearance *m_appearance = nullptr;
    QObject *m_styles = nullptr;
};

} // namespace brimtile
