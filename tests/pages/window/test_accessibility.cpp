// The main window as a screen reader reads it: the real app on the X server
// of the test, with the desktop's accessibility bus, read and driven through
// AT-SPI by tests/pages/data/atspi_tree.py.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "actions/actionstore.h"
#include "base/resources.h"
#include "base/translations.h"
#include "support/testsupport.h"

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

} // namespace

// Runs a screen reader's script (tests/pages/data) against the real app on
// the test's X server, with an accessibility bus of its own; what the script
// printed, parsed. Skips without X11 or an accessibility bus.
#define READ_WITH_SCREEN_READER(result, ...)                                                                           \
    READ_WITH_SCREEN_READER_IN(result, QProcessEnvironment::systemEnvironment(), [](const QString &) {}, __VA_ARGS__)

// The same, with the app's environment, and seed(home) called on the app's
// scratch folder before it starts (its data folder is <scratch>/data).
#define READ_WITH_SCREEN_READER_IN(result, environment, seed, ...)                                                     \
    Json result;                                                                                                       \
    do {                                                                                                               \
        BRIMTILE_SKIP_WITHOUT_X11();                                                                                   \
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()                               \
            || !QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))                                     \
            BRIMTILE_SKIP() << "no accessibility bus (Debian packages dbus-daemon, at-spi2-core)";                     \
        QTemporaryDir scratch;                                                                                         \
        seed(scratch.path());                                                                                          \
        QProcess reader;                                                                                               \
        reader.setProcessEnvironment(environment);                                                                     \
        reader.setProgram(QStringLiteral("dbus-run-session"));                                                         \
        reader.setArguments(QStringList{QStringLiteral("--"),                                                          \
                                        QStringLiteral(BRIMTILE_TESTS_DIR "/pages/data/screen-reader-tree.sh"),        \
                                        QStringLiteral(BRIMTILE_APP_EXECUTABLE), scratch.path(),                       \
                                        QString::number(40000 + (QCoreApplication::applicationPid() % 20000))}         \
                            + QStringList{__VA_ARGS__});                                                               \
        reader.start();                                                                                                \
        ASSERT_TRUE(reader.waitForFinished(120000));                                                                   \
        const QByteArray output = reader.readAllStandardOutput();                                                      \
        ASSERT_EQ(reader.exitCode(), 0) << output.constData() << reader.readAllStandardError().constData();            \
        result = Json::parse(output.constData());                                                                      \
    } while (false)

TEST(ScreenReader, ReadsTheSidebarAndPressesARow)
{
    READ_WITH_SCREEN_READER(result, QStringLiteral("atspi_tree.py"), QStringLiteral("Geral"));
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

// Voice control and screen readers fill a field by setting its whole text
// (EditableText.SetTextContents): the editor then has the name and moves on
// to what a new button still lacks, its app; "Criar" reads as disabled
// until nothing lacks.
TEST(ScreenReader, FillsTheEditorsNameField)
{
    READ_WITH_SCREEN_READER(result, QStringLiteral("atspi_fill.py"), QStringLiteral("Live de domingo"));
    ASSERT_FALSE(result.contains("error")) << result.dump();
    const Json &before = result.at("before");
    EXPECT_EQ(before.at("text"), "") << result.dump();
    EXPECT_TRUE(before.at("saysNoName").get<bool>()) << result.dump();
    EXPECT_FALSE(before.at("createEnabled").get<bool>()) << result.dump();

    EXPECT_EQ(result.at("set"), true) << result.dump();
    const Json &after = result.at("after");
    EXPECT_EQ(after.at("text"), "Live de domingo") << result.dump();
    EXPECT_FALSE(after.at("saysNoName").get<bool>()) << result.dump();
    EXPECT_TRUE(after.at("saysNoApp").get<bool>()) << result.dump();
    EXPECT_FALSE(after.at("createEnabled").get<bool>()) << result.dump();
}

// An English session: the windows stay in Portuguese on every page, the
// devices page's "Usado" date and the general page's rows included; only
// the built-in buttons' labels, the user's data once made, are English.
TEST(ScreenReader, AnEnglishSessionMixesNoLanguageInAWindow)
{
    QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        english.remove(QString::fromLatin1(name));
    english.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    // A device that used the deck two minutes ago.
    const auto seed = [](const QString &scratch) {
        const double twoMinutesAgo = double(QDateTime::currentSecsSinceEpoch() - 120) - 978307200.0;
        const Json devices = Json::array({Json{{"id", "phone-1"},
                                               {"name", "Celular da Ana"},
                                               {"platform", "android"},
                                               {"tokenHash", std::string(64, 'a')},
                                               {"pairedAt", twoMinutesAgo - 3600},
                                               {"lastSeen", twoMinutesAgo}}});
        QDir().mkpath(scratch + QStringLiteral("/data/Brimtile"));
        QFile file(scratch + QStringLiteral("/data/Brimtile/devices.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(devices.dump()));
    };
    READ_WITH_SCREEN_READER_IN(result, english, seed, QStringLiteral("atspi_tree.py"), QStringLiteral("Geral"),
                               QStringLiteral("Aparelhos"), QStringLiteral("Widgets"), QStringLiteral("Botões"));
    ASSERT_FALSE(result.contains("error")) << result.dump();
    const Json &visited = result.at("visited");
    ASSERT_EQ(visited.size(), 4u);
    const Json &general = visited.at(0), &devices = visited.at(1), &widgets = visited.at(2), &buttons = visited.at(3);

    const auto names = [](const Json &tree) {
        std::vector<std::string> all;
        for (const Json &entry : tree)
            all.push_back(entry.at("name").get<std::string>());
        return all;
    };
    const auto has = [&](const Json &tree, const QString &pattern) {
        const QRegularExpression re(pattern);
        for (const std::string &name : names(tree)) {
            if (re.match(QString::fromStdString(name)).hasMatch())
                return true;
        }
        return false;
    };

    // The session's language reached the app: the built-in buttons are English.
    EXPECT_TRUE(has(buttons, QStringLiteral("Calculator"))) << buttons.dump();
    EXPECT_TRUE(has(buttons, QStringLiteral("Play or pause"))) << buttons.dump();

    // The windows speak Portuguese, dates and the texts that the English
    // table also translates included.
    EXPECT_TRUE(has(general, QStringLiteral("^Este computador$"))) << general.dump();
    EXPECT_TRUE(has(general, QStringLiteral("^Manter acordado$"))) << general.dump();
    EXPECT_FALSE(has(general, QStringLiteral("Keep awake"))) << general.dump();
    EXPECT_TRUE(has(devices, QStringLiteral("^Usado há [0-9]+ minutos?$"))) << devices.dump();
    EXPECT_FALSE(has(devices, QStringLiteral("\\bago\\b"))) << devices.dump();
    // No English text of the table shows on any page, but the built-in
    // buttons' labels.
    const brimtile::TranslationTables tables(brimtile::resourcesDir());
    const auto *table = tables.table(QStringLiteral("en"));
    ASSERT_TRUE(table);
    const QStringList builtInLabels = brimtile::ActionStore::labelKeys().values();
    int checked = 0;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        if (it.value() == it.key() || !it.value().contains(QLatin1Char(' ')) || builtInLabels.contains(it.key()))
            continue;
        ++checked;
        for (const Json *tree : {&general, &devices, &widgets, &buttons}) {
            for (const std::string &name : names(*tree))
                EXPECT_FALSE(QString::fromStdString(name).contains(it.value())) << name;
        }
    }
    EXPECT_GT(checked, 50);
}
