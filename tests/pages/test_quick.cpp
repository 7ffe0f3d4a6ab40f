// The kit's QML behaviour, as Qt Quick Test files run inside this program:
// one test case per file.

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "iconimageprovider.h"
#include "quickcontrols.h"

// Links the statically built QML module into this program; without a reference to it the linker
// could drop the plugin and its import would fail.
Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

namespace {

class QuickSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Qt Quick Test finds this slot by its name through the meta-object, so renaming it would
    // silently skip the setup. It runs before the test file loads, in time for its imports and
    // context names to resolve.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The main window hands its engine the app's language.
        engine->setUiLanguage(QStringLiteral("pt-BR"));
        engine->addImageProvider(QStringLiteral("icon"),
                                 new brimtile::IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
        // The editor controls' models over fakes and temporary files.
        auto *controls = new brimtile::test::QuickControls(QStringLiteral(BRIMTILE_ICON_FOLDER), engine);
        engine->rootContext()->setContextProperty(QStringLiteral("controls"), controls);
        // Needs controls to exist already, since the icons are looked up in its folder.
        engine->addImageProvider(QStringLiteral("appicon"),
                                 new brimtile::AppIconProvider({controls->folder() + QStringLiteral("/apps/applications")},
                                                               QStringLiteral("pt-BR")));
    }
};

int runQuickTests(const char *file)
{
    QuickSetup setup;
    // argv needs writable char pointers, so the arguments live in named arrays that outlast the
    // call. For "tst_kit.qml" the input is the tests folder plus "/tst_kit.qml"; argc leaves out
    // the closing null.
    QByteArray program("test_pages");
    QByteArray inputFlag("-input");
    QByteArray input = QByteArray(BRIMTILE_PAGES_QML_TESTS) + '/' + file;
    char *argv[] = {program.data(), inputFlag.data(), input.data(), nullptr};
    int argc = 3;
    // Returns 0 when the QML checks pass.
    return quick_test_main_with_setup(argc, argv, "pages", nullptr, &setup);
}

} // namespace

TEST(QuickKit, ControlsClampChooseHoverAndReport)
{
    EXPECT_EQ(runQuickTests("tst_kit.qml"), 0);
}

TEST(QuickKit, TextsFromDataAndIconNamesStayPlain)
{
    EXPECT_EQ(runQuickTests("tst_plain.qml"), 0);
}

TEST(QuickKit, DeckTilesFollowTheirInputs)
{
    EXPECT_EQ(runQuickTests("tst_tiles.qml"), 0);
}

// Works on its own controls object, as the setup slot makes one per engine.
TEST(QuickKit, EditorControlsRecordChooseAndReport)
{
    EXPECT_EQ(runQuickTests("tst_controls.qml"), 0);
}

TEST(QuickKit, ComingSoonPagesShowTheirTables)
{
    EXPECT_EQ(runQuickTests("tst_soon.qml"), 0);
}

TEST(QuickKit, ClaudeCodeExamplesFollowRowsLinesAndThresholds)
{
    EXPECT_EQ(runQuickTests("tst_claudeexamples.qml"), 0);
}

#include "test_quick.moc"
