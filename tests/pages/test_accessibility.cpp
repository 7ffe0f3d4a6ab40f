// The main window as a screen reader reads it: the real app on the X server
// of the test, with the desktop's accessibility bus, read and driven through
// AT-SPI by tests/pages/data/atspi_tree.py.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

const Json *node(const Json &tree, const std::string &role, const std::string &name)
{
    for (const Json &entry : tree) {
        if (entry.at("role") == role && entry.at("name") == name)
            return &entry;
    }
    return nullptr;
}

std::vector<std::string> selectedNames(const Json &tree)
{
    std::vector<std::string> names;
    for (const Json &entry : tree) {
        if (entry.at("selected").get<bool>())
            names.push_back(entry.at("name").get<std::string>());
    }
    return names;
}

// Runs the app on the test's X server with an accessibility bus and reads
// its window as screen-reader-tree.sh does: pressing press, or running the
// steps given there. The app's folders are under scratch. Fails the test
// when the reader does not run.
Json readScreen(const QTemporaryDir &scratch, const QStringList &pressOrSteps)
{
    QProcess reader;
    reader.setProgram(QStringLiteral("dbus-run-session"));
    const QString port = QString::number(40000 + (QCoreApplication::applicationPid() % 20000));
    reader.setArguments(QStringList{QStringLiteral("--"),
                                    QStringLiteral(BRIMTILE_TESTS_DIR "/pages/data/screen-reader-tree.sh"),
                                    QStringLiteral(BRIMTILE_APP_EXECUTABLE), scratch.path(), pressOrSteps.value(0), port}
                        + pressOrSteps.mid(1));
    reader.start();
    if (!reader.waitForFinished(120000)) {
        ADD_FAILURE() << "the screen reader did not finish";
        return Json::object();
    }
    const QByteArray output = reader.readAllStandardOutput();
    if (reader.exitCode() != 0) {
        ADD_FAILURE() << output.constData() << reader.readAllStandardError().constData();
        return Json::object();
    }
    return Json::parse(output.constData());
}

#define SKIP_WITHOUT_ACCESSIBILITY_BUS()                                                                               \
    do {                                                                                                               \
        if (!qEnvironmentVariableIsEmpty("BRIMTILE_NO_X11"))                                                           \
            GTEST_SKIP() << qPrintable(qEnvironmentVariable("BRIMTILE_NO_X11"));                                       \
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()                               \
            || !QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))                                     \
            GTEST_SKIP() << "no accessibility bus (dbus, at-spi2-core)";                                               \
    } while (false)

} // namespace

TEST(ScreenReader, ReadsTheSidebarAndPressesARow)
{
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    QTemporaryDir scratch;
    const Json result = readScreen(scratch, {QStringLiteral("Geral")});
    ASSERT_TRUE(result.contains("after")) << result.dump();
    const Json &before = result.at("before");
    const Json &after = result.at("after");

    // Every page of the sidebar is a list item that can be pressed; with no
    // device paired yet the app opens on the devices page.
    for (const char *title : {"Geral", "Aparelhos", "Botões", "Widgets", "Claude Code", "OBS", "Tocando agora",
                              "YouTube", "Twitch", "Instagram"}) {
        const Json *row = node(before, "list item", title);
        ASSERT_NE(row, nullptr) << title;
        EXPECT_NE(std::find(row->at("actions").begin(), row->at("actions").end(), "Press"), row->at("actions").end())
            << title;
        EXPECT_TRUE(row->at("focusable").get<bool>()) << title;
    }
    EXPECT_EQ(selectedNames(before), std::vector<std::string>{"Aparelhos"});
    EXPECT_NE(node(before, "heading", "Aparelhos"), nullptr);
    EXPECT_NE(node(before, "heading", "Em breve"), nullptr);
    EXPECT_NE(node(before, "push button", "Mostrar ou esconder a barra lateral"), nullptr);
    EXPECT_NE(node(before, "image", "Brimtile"), nullptr);

    // Pressed through the screen reader, "Geral" becomes the chosen page.
    EXPECT_EQ(selectedNames(after), std::vector<std::string>{"Geral"});
    EXPECT_NE(node(after, "heading", "Geral"), nullptr);
    EXPECT_EQ(node(after, "heading", "Aparelhos"), nullptr);
}

// What voice control and screen-reader tools do to fill a field: setting its
// whole text through the accessibility interface. The button editor's model
// takes it as typed text: the problem line goes, "Criar" works and the new
// button is stored under that name.
TEST(ScreenReader, FillsTheButtonEditorThroughTheAccessibilityInterface)
{
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    QTemporaryDir scratch;
    const Json result =
        readScreen(scratch, {QStringLiteral("press:Botões"), QStringLiteral("wait:Novo botão"),
                             QStringLiteral("press:Novo botão"), QStringLiteral("wait:Dê um nome ao botão."),
                             QStringLiteral("set:Nome=Live de domingo"), QStringLiteral("press:Criar")});
    ASSERT_TRUE(result.contains("steps")) << result.dump();
    const Json &steps = result.at("steps");
    ASSERT_EQ(steps.size(), 6u);
    for (const Json &step : steps)
        EXPECT_TRUE(step.at("done").get<bool>()) << step.at("step");

    // The editor opened empty, with its problem shown.
    const Json &opened = steps.at(3).at("tree");
    const Json *field = node(opened, "text", "Nome");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->at("editable").get<bool>());
    EXPECT_EQ(field->at("text"), "");

    // Set from outside, the field and the model hold the name.
    const Json &filled = steps.at(4).at("tree");
    field = node(filled, "text", "Nome");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->at("text"), "Live de domingo");
    EXPECT_EQ(node(filled, "label", "Dê um nome ao botão."), nullptr);

    // "Criar" stored the button with that name and closed the editor.
    const Json &created = steps.at(5).at("tree");
    EXPECT_EQ(node(created, "text", "Nome"), nullptr);
    QFile actions(scratch.filePath(QStringLiteral("data/Brimtile/actions.json")));
    ASSERT_TRUE(actions.open(QIODevice::ReadOnly));
    EXPECT_TRUE(actions.readAll().contains("\"Live de domingo\""));
}
