#include "shell/appwindows.h"

#include <QDir>
#include <QtQml/qqmlextensionplugin.h>

#include "core/appcore.h"
#include "pages/mainwindow.h"
#include "pages/windowmodel.h"
#include "shell/shelllogging.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

namespace brimtile {

AppWindows::AppWindows(AppCore &core, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_model(std::make_unique<WindowModel>(defaults, ClaudeCodeWatch::defaultMakeSetup(QDir::homePath())))
    , m_mainWindow(std::make_unique<MainWindow>(*m_model, core.pairing(), defaults,
                                                MainWindow::Options{core.icons().folder(), true, core.actions().language()}))
{
    connect(m_model.get(), &WindowModel::sectionChanged, this, &AppWindows::sectionChanged);
}

AppWindows::~AppWindows() = default;

WindowSection AppWindows::section() const
{
    return m_model->section();
}

void AppWindows::showMainWindow(std::optional<WindowSection> section)
{
    if (section)
        m_model->setSection(*section);
    ++m_timesShown;
    qCInfo(lcShell).noquote() << "showing the main window on" << windowSectionName(m_model->section());
    m_mainWindow->show();
    Q_EMIT mainWindowShown();
}

} // namespace brimtile
