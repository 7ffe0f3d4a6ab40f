/*
 * Builds a configured QML engine and creates page objects in it. The constructor picks the scene
 * graph and registers the import path, language and image providers, so create() must only load a
 * component and instantiate it. The first object whose file can see Styles also ties that object
 * to the appearance's dark flag, and later ones find the link already made.
 */
#include "windowengine.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "appchoosermodel.h"
#include "appearance.h"
#include "controlaccessible.h"
#include "iconimageprovider.h"
#include "qrimage.h"
#include "platform/desktopapps.h"

namespace brimtile {

WindowEngine::WindowEngine(const Options &options, QObject *parent)
    : QObject(parent)
    , m_engine(std::make_unique<QQmlEngine>())
    , m_appearance(new Appearance(options.colorScheme, this))
{
    chooseSceneGraph();
    installControlAccessibility(*m_engine);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->setUiLanguage(options.language);
    // The engine takes ownership of each provider added to it, so none is deleted here.
    m_engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider(options.iconFolder));
    m_engine->addImageProvider(QString::fromLatin1(QrImageProvider::kName), new QrImageProvider);
    m_engine->addImageProvider(QStringLiteral("appicon"), new AppIconProvider(applicationFolders(), options.language));
    // The desktop's motion setting is read only when applyEnvironment() returns false, so the
    // environment takes precedence.
    if (!m_appearance->applyEnvironment() && options.readDesktopMotion)
        readDesktopMotion(*m_appearance);
}

// Defined here, where QQmlEngine is a complete type, as the unique_ptr needs to delete it.
WindowEngine::~WindowEngine() = default;

void WindowEngine::chooseSceneGraph()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QObject *WindowEngine::create(const QUrl &url, const QVariantMap &properties, QString *error)
{
    QQmlComponent component(m_engine.get(), url);
    if (!component.isReady()) {
        *error = component.errorString();
        return nullptr;
    }
    QObject *made = component.createWithInitialProperties(properties);
    if (!made) {
        *error = component.errorString();
        return nullptr;
    }
    followScheme(*made);
    return made;
}

void WindowEngine::followScheme(QObject &made)
{
    if (m_styles)
        return;
    // The engine's one Styles object, as the made object's file sees it.
    QQmlContext *context = qmlContext(&made);
    if (!context)
        return;
    // Evaluated in the object's own context, where its file's imports resolve the name. Without a
    // usable result m_styles stays null, and the next created object tries again.
    QQmlExpression styles(context, &made, QStringLiteral("Styles"));
    m_styles = qvariant_cast<QObject *>(styles.evaluate());
    if (!m_styles)
        return;
    const auto apply = [this] { m_styles->setProperty("dark", m_appearance->isDark()); };
    apply();
    // With Styles as the context object, the connection ends when Styles is destroyed.
    connect(m_appearance, &Appearance::darkChanged, m_styles, apply);
}

} // namespace brimtile
