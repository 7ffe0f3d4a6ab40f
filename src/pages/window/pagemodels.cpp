/*
 * Gives each page's model the services it works on and hands it to QML without a parent. What the
 * general page asks for is routed here: a change of section goes to the window model, a link to
 * the launcher, and quitting leaves as this object's own signal. Nothing is kept between calls
 * except the list of system kinds that widgets() asks for.
 */
#include "pagemodels.h"

#include <QDir>

#include "actions/launchatlogin.h"
#include "feeds/systemmonitor.h"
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
    // An empty function falls back to a plain LaunchAtLogin. Either way the page receives its own
    // through the move below.
    auto launchAtLogin = m_services.makeLaunchAtLogin ? m_services.makeLaunchAtLogin()
                                                      : std::make_unique<LaunchAtLogin>();
    const Deck &deck = m_services.deck;
    // Left without a parent on purpose of ownership: QML takes over a parentless object returned
    // by an invokable method, whereas a parent here would keep every visited page's model alive.
    auto *page = new GeneralPage({deck.server, deck.pairing, deck.feeds, deck.keepAwake, deck.identity},
                                 m_services.window.claude(), m_services.clock,
                                 m_services.clipboard, std::move(launchAtLogin), m_services.version);
    connect(page, &GeneralPage::devicesPageRequested, this,
            [this] { m_services.window.setSection(WindowSection::devices); });
    connect(page, &GeneralPage::quitRequested, this, &PageModels::quitRequested);
    // The empty callback drops the outcome, so the page does not learn whether the link opened.
    connect(page, &GeneralPage::openRequested, this,
            [this](const QUrl &url) { m_services.launcher.open(url, [](Launcher::Outcome) {}); });
    return page;
}

DevicesPage *PageModels::devices()
{
    const Deck &deck = m_services.deck;
    return new DevicesPage({deck.server, deck.pairing, deck.identity}, m_services.clock, m_services.clipboard, m_services.launcher,
                           m_services.language);
}

ButtonsPageModel *PageModels::buttons()
{
    const Deck &deck = m_services.deck;
    // These are pointers into the deck, not copies, so the deck's parts must outlive the model.
    ButtonsPageModel::Controls controls{&deck.keyPresser, &deck.monitorInput, &deck.icons, applicationFolders(),
                                        m_services.language};
    return new ButtonsPageModel(deck.actions, deck.settings, m_services.clock, std::move(controls));
}

WidgetCardsModel *PageModels::widgets()
{
    // The optional tells "not asked yet" from "asked, with an empty answer", so an empty list is
    // not asked for again either.
    if (!m_systemKinds)
        m_systemKinds = m_services.deck.monitor.kinds();
    return new WidgetCardsModel(m_services.deck.settings, *m_systemKinds, m_services.language);
}

ClaudeCodePage *PageModels::claude()
{
    const Deck &deck = m_services.deck;
    return new ClaudeCodePage({deck.server, deck.feeds, deck.settings}, m_services.window.claude(), m_services.clock, m_services.clipboard,
                              m_services.language);
}

} // namespace brimtile
