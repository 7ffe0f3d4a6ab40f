#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "claude/claudetesting.h"
#include "pagemodels.h"
#include "updatesmodel.h"
#include "windowmodel.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeuserdefaults.h"
#include "platform/linux/packagemanagerupdater.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakelauncher.h"
#include "core/appcore.h"
#include "support/fakedesktop.h"
#include "base/jsoncoding.h"

namespace brimtile::test {

// The deck server's whole object graph over fake desktop backends and a
// fake clock, listening on a loopback port, as the pages see it.
struct PagesDeck {
    QTemporaryDir data;
    FakeClock clock;
    FakeDesktop desktop;
    std::shared_ptr<FakeIdleInhibitor> &inhibitor = desktop.inhibitor;
    // The core's clipboard, which the windows copy with too.
    FakeClipboard &clipboard = *desktop.clipboard;
    FakeLauncher launcher;
    std::unique_ptr<AppCore> core;

    // localHostName: the computer's "<host>.local" name, if it has one.
    // start: whether the listener is started (and waited for, unless
    // onlyPort is given). onlyPort: the one port the listener tries (0: any
    // free port).
    explicit PagesDeck(std::optional<QString> localHostName = QStringLiteral("mesa.local"), bool start = true,
                       quint16 onlyPort = 0);

    quint16 port() const { return core->server().status().port; }
    // The core's parts that the pages are given, as the app gives them.
    PageModels::Deck pageDeck() const;

    struct Answer {
        int status = 0;
        Json json;
    };
    // One HTTP request over a real connection to the deck.
    Answer request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {});
    // POST /api/v1/pair for a device, with a one-time code when given.
    Answer pair(const QString &deviceId, const QString &name, const QString &platform = QStringLiteral("ios"),
                const std::optional<QString> &secret = std::nullopt);
};

// The page models the main window is given, over a deck, as the app makes
// them: the Linux updater (nothing to check), version "1.2.3", and the
// autostart entry in a home of its own.
struct PagesModels {
    explicit PagesModels(PagesDeck &deck);

    test::TempHome home;
    FakeUserDefaults defaults;
    WindowModel window;
    PackageManagerUpdater updater;
    UpdatesModel updates;
    PageModels pages;
};

} // namespace brimtile::test
