#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/resources.h"
#include "base/translations.h"
#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakecolorscheme.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakeheaptrimmer.h"
#include "platform/fake/fakeidleinhibitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakelauncher.h"
#include "platform/fake/fakemediaplayers.h"
#include "platform/fake/fakesystemreaders.h"
#include "core/appcore.h"

namespace brimtile::test {

// A desktop made of fakes for the deck server's object graph: every desktop
// service, the system readers, and "when available" conditions that all
// hold except being on battery and a readable GPU. The launcher, the
// inhibitor, the clipboard, the heap and the colour scheme (no preference
// told yet) stay reachable for tests that script or count them. The app's
// own translation tables name the built-in buttons.
struct FakeDesktop {
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::shared_ptr<FakeIdleInhibitor> inhibitor = std::make_shared<FakeIdleInhibitor>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeHeapTrimmer> heap = std::make_shared<FakeHeapTrimmer>();
    std::shared_ptr<FakeColorScheme> colorScheme = std::make_shared<FakeColorScheme>();
    FakeSystemReaders readers;
    TranslationTables translations{resourcesDir()};

    // Puts the fakes into env; clock dates the conditions. Both this and the
    // clock must outlive the object graph built from env.
    void fill(AppCore::Environment &env, FakeClock &clock)
    {
        env.clock = &clock;
        env.translations = &translations;
        env.desktop.launcher = launcher;
        env.desktop.clipboard = clipboard;
        env.desktop.keys = std::make_shared<FakeKeyInjector>();
        env.desktop.players = std::make_shared<FakeMediaPlayers>();
        env.desktop.audio = std::make_shared<FakeAudioOutput>();
        env.desktop.displays = std::make_shared<FakeDdcDisplays>();
        env.desktop.inhibitor = inhibitor;
        env.desktop.heap = heap;
        env.desktop.colorScheme = colorScheme;
        env.desktop.findApp = [](const QString &) { return std::optional<QString>(); };
        env.desktop.resolveFile = [](const QByteArray &) { return std::optional<QString>(); };
        env.desktop.sleeper = [](std::chrono::milliseconds) {};
        readers.ticks = CpuTicks{{100, 0, 50, 800}};
        env.readers = &readers;
        env.conditions.emplace();
        env.conditions->isOnBattery = [] { return false; };
        env.conditions->hasNetwork = [] { return true; };
        env.conditions->canReadGPU = [] { return false; };
        env.conditions->isInstalled = [](const QString &) { return true; };
        env.conditions->fileExists = [](const QByteArray &) { return true; };
        env.conditions->hasSwitchableMonitor = [] { return true; };
        env.conditions->now = [&clock] { return clock.now(); };
    }
};

} // namespace brimtile::test
