#include "pagemodels.h"

#include <QDir>

#include "actions/launchatlogin.h"
#include "actions/actionrunner.h"
#include "core/appcore.h"
#include "buttonspagemodel.h"
#include "appchoosermodel.h"
#include "claudecodepage.h"
#include "devicespage.h"
#include "editorrowmodels.h"
#include "filechoosermodel.h"
#include "generalpage.h"
#include "iconpickermodel.h"
#include "widgetcards.h"
#include "windowmodel.h"
#include "platform/desktopapps.h"
#include "platform/launcher.h"

namespace brimtile {

PageModels::PageModels(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

PageModels::~PageModels() = default;

GeneralPage *PageModels::general()
{
    auto launchAtLogin = m_services.makeLaunchAtLogin ? m_services.makeLaunchAtLogin()
                                                      : std::make_unique<LaunchAtLogin>();
    AppCore &core = m_services.core;
    auto *page = new GeneralPage({core.server(), core.pairing(), core.feeds(), core.keepAwake(), core.identity()},
                                 m_services.window.claude(), m_services.clock,
                                 m_services.clipboard, std::move(launchAtLogin), m_services.version);
    connect(page, &GeneralPage::devicesPageRequested, this,
            [this] { m_services.window.setSection(WindowSection::devices); });
    connect(page, &GeneralPage::quitRequested, this, &PageModels::quitRequested);
    connect(page, &GeneralPage::openRequested, this,
            [this](const QUrl &url) { m_services.launcher.open(url, [](Launcher::Outcome) {}); });
    return page;
}

DevicesPage *PageModels::devices()
{
    AppCore &core = m_services.core;
    return new DevicesPage({core.server(), core.pairing(), core.identity()}, m_services.clock, m_services.clipboard, m_services.launcher,
                           m_services.language);
}

ButtonsPageModel *PageModels::buttons()
{
    AppCore &core = m_services.core;
    ButtonsPageModel::Controls controls{&core.runner().keyPresser(), &core.runner().monitorInput(), &core.icons(),
                                        applicationFolders(), m_services.language};
    return new ButtonsPageModel(core.actions(), core.settings(), m_services.clock, std::move(controls));
}

WidgetCardsModel *PageModels::widgets()
{
    if (!m_systemKinds)
        m_systemKinds = m_services.core.monitor().kinds();
    return new WidgetCardsModel(m_services.core.settings(), *m_systemKinds, m_services.language);
}

ClaudeCodePage *PageModels::claude()
{
    AppCore &core = m_services.core;
    return new ClaudeCodePage({core.server(), core.feeds(), core.settings()}, m_services.window.claude(), m_services.clock, m_services.clipboard,
                              m_services.language);
}

} // namespace brimtile
