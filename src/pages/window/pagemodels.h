#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"

namespace brimtile {

class ActionStore;
class ButtonsPageModel;
class ClaudeCodePage;
class Clipboard;
class Clock;
class ComputerIdentity;
class DeckSettings;
class DevicesPage;
class FeedStore;
class GeneralPage;
class IconCatalog;
class KeepAwake;
class KeyPresser;
class LaunchAtLogin;
class Launcher;
class MonitorInput;
class Pairing;
class Server;
class SystemMonitor;
class UpdatesModel;
class WidgetCardsModel;
class WindowModel;

// Makes the model of a page each time the main window shows that page, so
// that every visit starts with fresh state; the page's view takes it as a
// required property. A model made here belongs to QML, which deletes it with
// its page. The requests the pages make of the window come out as signals.
class PageModels final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(PageModels)
    Q_PROPERTY(brimtile::UpdatesModel *updates READ updates CONSTANT FINAL)
    Q_MOC_INCLUDE("updatesmodel.h")
    Q_MOC_INCLUDE("generalpage.h")
    Q_MOC_INCLUDE("devicespage.h")
    Q_MOC_INCLUDE("buttonspagemodel.h")
    Q_MOC_INCLUDE("widgetcards.h")
public:
    // The parts of the deck server that the pages read and change.
    struct Deck {
        Server &server;
        Pairing &pairing;
        ActionStore &actions;
        FeedStore &feeds;
        DeckSettings &settings;
        KeepAwake &keepAwake;
        KeyPresser &keyPresser;
        MonitorInput &monitorInput;
        const SystemMonitor &monitor;
        const ComputerIdentity &identity;
        const IconCatalog &icons;
    };

    // What the pages work on. None of it is owned; all must outlive the
    // models made here.
    struct Services {
        Deck deck;
        WindowModel &window;
        Clock &clock;
        Clipboard &clipboard;
        Launcher &launcher;
        UpdatesModel &updates;
        // The app's language (its translator's), for numbers and relative times.
        QString language;
        // The app's version as the general page shows it.
        QString version;
        // Makes the launch-at-login switch anew for each general page.
        std::function<std::unique_ptr<LaunchAtLogin>()> makeLaunchAtLogin;
    };

    explicit PageModels(Services services, QObject *parent = nullptr);
    ~PageModels() override;

    UpdatesModel *updates() { return &m_services.updates; }

    Q_INVOKABLE brimtile::GeneralPage *general();
    Q_INVOKABLE brimtile::DevicesPage *devices();
    // The statistics the computer can read are asked of the system monitor
    // once, at the first call: a battery that appears later shows no card.
    Q_INVOKABLE brimtile::WidgetCardsModel *widgets();

    Q_INVOKABLE brimtile::ButtonsPageModel *buttons();

    Q_INVOKABLE brimtile::ClaudeCodePage *claude();

Q_SIGNALS:
    // The general page's quit button.
    void quitRequested();

private:
    Services m_services;
    std::optional<QStringList> m_systemKinds;
};

} // namespace brimtile
