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

class AppCore;
class ClaudeCodePage;
class ButtonsPageModel;
class Clipboard;
class Clock;
class DevicesPage;
class GeneralPage;
class LaunchAtLogin;
class Launcher;
class UpdatesModel;
class UserDefaults;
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
    // What the pages work on. None of it is owned; all must outlive the
    // models made here.
    struct Services {
        AppCore &core;
        WindowModel &window;
        Clock &clock;
        Clipboard &clipboard;
        Launcher &launcher;
        UserDefaults &defaults;
        UpdatesModel &updates;
        // The app's language ("pt-BR"), for numbers and relative times.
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
