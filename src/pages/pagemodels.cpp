/*
 * Makes the page models from one set of services, a new object on each call, and passes on what
 * the general page asks for: the devices page by switching the window's section, the other
 * requests as signals of its own.
 */
#include "pages/pagemodels.h"

#include "actions/launchatlogin.h"
#include "core/appcore.h"
#include "pages/buttonspagemodel.h"
#include "pages/devicespage.h"
#include "pages/generalpage.h"
#include "pages/windowmodel.h"

namespace brimtile {

PageModels::PageModels(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

PageModels::~PageModels() = default;

GeneralPage *PageModels::general()
{
    // The services may bring their own maker; when it is empty, a default LaunchAtLogin is made
    // instead.
    auto launchAtLogin = m_services.makeLaunchAtLogin ? m_services.makeLaunchAtLogin()
                                                      : std::make_unique<LaunchAtLogin>();
    // No parent is passed and no pointer is kept, so the page's lifetime is up to the caller.
    auto *page = new GeneralPage(m_services.core, m_services.window.claude(), m_services.clock,
                                 m_services.clipboard, std::move(launchAtLogin), m_services.version);
    connect(page, &GeneralPage::devicesPageRequested, this,
            [this] { m_services.window.setSection(WindowSection::devices); });
    connect(page, &GeneralPage::quitRequested, this, &PageModels::quitRequested);
    connect(page, &GeneralPage::claudeConnectRequested, this, &PageModels::claudeConnectRequested);
    return page;
}

DevicesPage *PageModels::devices()
{
    return new DevicesPage(m_services.core, m_services.clock, m_services.clipboard, m_services.launcher,
                           m_services.language);
}

ButtonsPageModel *PageModels::buttons()
{
    return new ButtonsPageModel(m_services.core.actions(), m_services.core.settings());
}

} // namespace brimtile
