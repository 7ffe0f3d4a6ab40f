// The widgets page's cards over a real deck server: what they show for the
// settings and the computer's readings, and that what they write reaches a
// paired deck over HTTP.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>

#include "http/netsupport.h"
#include "deckgeometry.h"
#include "pages/pagesdeck.h"
#include "widgetcards.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using test::PagesDeck;

// Checks a WidgetCardsModel against a PagesDeck, which supplies the settings, the monitor's widget
// kinds and, in one test, the HTTP answers. The model tests build the deck first and a Cards
// around it, then write through the model's setters and read back through its roles. Two parameter
// tables cover the notes and the sample values; a separate arithmetic test covers the column
// count. Expected texts are in Portuguese because Cards gives the model pt-BR.
struct Cards {
    // Held by reference, so the deck must outlive this struct; the tests declare it first, which
    // destroys it last.
    PagesDeck &deck;
    WidgetCardsModel model;
    // Declared after model because members are constructed in that order and the tester attaches
    // to a finished model. Fatal mode aborts the run on an inconsistent row count, index or change
    // signal, even where the test itself checks something else.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // kinds() is called here, once, so a test that wants the battery card puts its reading in
    // place before it builds a Cards.
    explicit Cards(PagesDeck &d)
        : deck(d)
        , model(d.core->settings(), d.core->monitor().kinds(), QStringLiteral("pt-BR"))
    {
    }

    // Gives -1 for a key without a card. at() passes that on to index(), which answers it with an
    // invalid index and not with some other card's.
    int row(const QString &key) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), WidgetCardsModel::KeyRole).toString() == key)
                return row;
        }
        return -1;
    }
    QVariant at(const QString &key, int role) const { return model.data(model.index(row(key)), role); }
    // One role down all rows, in row order, so a comparison checks the order of the cards too.
    // Values become text: a bool reads "true" or "false" and a span of two cells reads "2".
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), role).toString();
        return values;
    }
    QVariantMap example(const QString &key, bool wide) const
    {
        return at(key, wide ? WidgetCardsModel::TwoCellRole : WidgetCardsModel::OneCellRole).toMap();
    }
};

// Starts with a space because it is appended to a card's own sentence, while kNever is a whole
// note by itself.
const QString kWhenAvailable = QStringLiteral(" A casa fica vazia e as outras não se mexem.");
const QString kNever = QStringLiteral("Fica fora da galeria e das casas onde já estava.");

TEST(WidgetCards, FreshSettingsOnAComputerWithoutBatteryOrGpu)
{
    PagesDeck deck;
    // The lists below hold only without these two readings, so the test stops here if the deck
    // reports either.
    ASSERT_FALSE(deck.core->monitor().kinds().contains(QStringLiteral("battery")));
    ASSERT_FALSE(deck.core->monitor().kinds().contains(QStringLiteral("gpu")));
    Cards c(deck);

    // No battery card; the GPU card stays although no GPU number is read.
    EXPECT_EQ(c.column(WidgetCardsModel::KeyRole), (QStringList{"cpu", "gpu", "memory", "disk", "network"}));
    EXPECT_EQ(c.column(WidgetCardsModel::TitleRole), (QStringList{"CPU", "GPU", "Memória", "Disco", "Rede"}));
    EXPECT_EQ(c.column(WidgetCardsModel::IconRole),
              (QStringList{"memory", "developer_board", "sd_card", "storage", "wifi"}));
    EXPECT_EQ(c.column(WidgetCardsModel::ShowRole),
              (QStringList{"always", "whenAvailable", "always", "always", "whenAvailable"}));
    // True for the GPU and the network only, the same two cards that start as "whenAvailable" and
    // carry a note.
    EXPECT_EQ(c.column(WidgetCardsModel::HasAvailabilityRole), (QStringList{"false", "true", "false", "false", "true"}));
    EXPECT_EQ(c.column(WidgetCardsModel::SpanRole), (QStringList{"1", "1", "2", "1", "1"}));
    EXPECT_EQ(c.column(WidgetCardsModel::NoteRole),
              (QStringList{"", QStringLiteral("Some se o macOS não entregar esse número.") + kWhenAvailable, "", "",
                           QStringLiteral("Some sem Wi-Fi nem cabo.") + kWhenAvailable}));
    EXPECT_TRUE(c.model.memoryLegend());
    EXPECT_FALSE(c.model.diskShowsUsed());
    EXPECT_FALSE(c.model.networkInBits());
    EXPECT_EQ(c.model.batteryWarning(), 20);
}

TEST(WidgetCards, AComputerWithABatteryHasItsCard)
{
    PagesDeck deck;
    deck.desktop.readers.batteryReading = BatteryReading{87, false, false, 200};
    Cards c(deck);
    // Stops before last() is called on a list that might be empty; the sixth card is the battery,
    // after the five of the test above.
    ASSERT_EQ(c.model.rowCount(), 6);
    EXPECT_EQ(c.column(WidgetCardsModel::KeyRole).last(), QStringLiteral("battery"));
    EXPECT_EQ(c.at(QStringLiteral("battery"), WidgetCardsModel::NoteRole).toString(),
              QStringLiteral("Some na tomada, e volta quando o Mac sai dela.") + kWhenAvailable);
    EXPECT_EQ(c.at(QStringLiteral("battery"), WidgetCardsModel::NameRole).toString(), QStringLiteral("Bateria"));
}

struct NoteCase {
    const char *name;
    const char *key;
    const char *show;
    // Left empty, {} in the table, where the card must show no note.
    QString note;
};

class CardNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(CardNote, FollowsTheShowSetting)
{
    PagesDeck deck(QStringLiteral("mesa.local"), false);
    Cards c(deck);
    // The write comes after the model is built, so the roles read below must follow a change and
    // not just the initial settings. "whenAvailable" is accepted for the CPU too, although its
    // HasAvailabilityRole is false.
    c.model.setShow(QString::fromLatin1(GetParam().key), QString::fromLatin1(GetParam().show));
    EXPECT_EQ(c.at(QString::fromLatin1(GetParam().key), WidgetCardsModel::ShowRole).toString(),
              QString::fromLatin1(GetParam().show));
    EXPECT_EQ(c.at(QString::fromLatin1(GetParam().key), WidgetCardsModel::NoteRole).toString(), GetParam().note);
}

// The last argument names each case after its name field. GoogleTest needs those names to be
// unique within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CardNote,
    ::testing::Values(NoteCase{"networkAlways", "network", "always", {}},
                      NoteCase{"networkNever", "network", "never", kNever},
                      NoteCase{"networkWhenAvailable", "network", "whenAvailable",
                               QStringLiteral("Some sem Wi-Fi nem cabo.") + kWhenAvailable},
                      NoteCase{"cpuNever", "cpu", "never", kNever},
                      // Only a stored setting gives CPU "when available": no note.
                      NoteCase{"cpuWhenAvailable", "cpu", "whenAvailable", {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ExampleCase {
    const char *name;
    const char *key;
    bool wide;
    // Changes options on the model before the example is read; left empty, the case runs with the
    // defaults: free disk space and bytes.
    std::function<void(WidgetCardsModel &)> set;
    const char *value, *unit, *small;
    QStringList rows;  // the network rows' texts
};

class CardExample : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(CardExample, ShowsTheSampleForTheOptionsInPortuguese)
{
    PagesDeck deck(QStringLiteral("mesa.local"), false);
    Cards c(deck);
    const ExampleCase &e = GetParam();
    // Calling an empty std::function throws, so the cases without options skip it.
    if (e.set)
        e.set(c.model);
    const QVariantMap example = c.example(QString::fromLatin1(e.key), e.wide);
    // A key missing from the map reads as an empty string, so "" in the table matches both an
    // absent and an empty text.
    EXPECT_EQ(example["value"].toString(), QString::fromUtf8(e.value));
    EXPECT_EQ(example["unit"].toString(), QString::fromUtf8(e.unit));
    EXPECT_EQ(example["small"].toString(), QString::fromUtf8(e.small));
    QStringList rows;
    // Joins arrow and text, as in "↓" + "2,4 MB/s", so one string per row checks both, and the
    // list checks their order. Cards without rows give an empty list.
    for (const QVariant &row : example["rows"].toList())
        rows << row.toMap()["arrow"].toString() + row.toMap()["text"].toString();
    EXPECT_EQ(rows, e.rows);
}

const auto used = [](WidgetCardsModel &m) { m.setDiskShowsUsed(true); };
const auto bits = [](WidgetCardsModel &m) { m.setNetworkInBits(true); };

// The options restate the same samples. Used space is 995 - 733 = 262 GB. In bits, 2,4 MB/s × 8 =
// 19,2 Mbit/s and 600 KB/s × 8 = 4,8 Mbit/s; one cell shortens the first to 19 and keeps 4,8. Size
// moves text as well: wide memory puts "de 36 GB" in the unit and leaves small empty, and one-cell
// used disk drops the last "GB".
INSTANTIATE_TEST_SUITE_P(
    Table, CardExample,
    ::testing::Values(
        ExampleCase{"cpu", "cpu", false, {}, "23", "%", "", {}},
        ExampleCase{"gpuWide", "gpu", true, {}, "61", "%", "", {}},
        ExampleCase{"memory", "memory", false, {}, "19,6", "GB", "de 36 GB", {}},
        ExampleCase{"memoryWide", "memory", true, {}, "19,6", "de 36 GB", "", {}},
        ExampleCase{"diskFree", "disk", false, {}, "733", "GB", "livres de 995 GB", {}},
        ExampleCase{"diskFreeWide", "disk", true, {}, "733", "GB", "livres de 995 GB", {}},
        ExampleCase{"diskUsed", "disk", false, used, "262", "GB", "usados de 995", {}},
        ExampleCase{"diskUsedWide", "disk", true, used, "262", "GB", "usados de 995 GB", {}},
        ExampleCase{"networkBytes", "network", false, {}, "", "", "", {"↓2,4 MB/s", "↑600 KB/s"}},
        ExampleCase{"networkBytesWide", "network", true, {}, "", "", "", {"↓2,4 MB/s", "↑600 KB/s"}},
        ExampleCase{"networkBits", "network", false, bits, "", "", "", {"↓19 Mbit/s", "↑4,8 Mbit/s"}},
        ExampleCase{"networkBitsWide", "network", true, bits, "", "", "", {"↓19,2 Mbit/s", "↑4,8 Mbit/s"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WidgetCards, ChartsBarsAndTheLegendFollowSizeAndOptions)
{
    PagesDeck deck(QStringLiteral("mesa.local"), false);
    deck.desktop.readers.batteryReading = BatteryReading{87, false, false, 200};
    Cards c(deck);
    // The sizes of the bar's parts in order; an example without a bar gives an empty list.
    const auto sizes = [](const QVariantMap &example) {
        QList<double> list;
        for (const QVariant &part : example["bar"].toList())
            list << part.toMap()["size"].toDouble();
        return list;
    };
    EXPECT_EQ(sizes(c.example("cpu", false)), QList<double>{23});
    EXPECT_FALSE(c.example("cpu", false)["chart"].toBool());
    EXPECT_EQ(c.example("cpu", true)["layout"], QStringLiteral("row"));
    EXPECT_TRUE(c.example("cpu", true)["chart"].toBool());
    EXPECT_FALSE(c.example("cpu", true)["hasSecond"].toBool());
    EXPECT_TRUE(c.example("network", true)["hasSecond"].toBool());
    EXPECT_FALSE(c.example("network", false)["chart"].toBool());
    // Shares of the whole in percent, not gigabytes: 36 + 12 + 6 = 54, which agrees with 19,6 of
    // 36 GB, about 54%.
    EXPECT_EQ(sizes(c.example("memory", true)), (QList<double>{36, 12, 6}));
    EXPECT_EQ(sizes(c.example("battery", false)), QList<double>{87});
    // 3 × 60 + 20 = 200, the last number of the battery reading set above. Two cells have room for
    // "restantes".
    EXPECT_EQ(c.example("battery", false)["small"], QStringLiteral("3 h 20 min"));
    EXPECT_EQ(c.example("battery", true)["small"], QStringLiteral("3 h 20 min restantes"));

    // The legend is in the two-cell memory example only, while it is on.
    const auto legend = [&c](bool wide) {
        // Asks the model for a new example on every call, so the call after setMemoryLegend(false)
        // sees the change.
        QStringList labels;
        for (const QVariant &entry : c.example("memory", wide)["legend"].toList())
            labels << entry.toMap()["label"].toString();
        return labels;
    };
    EXPECT_EQ(legend(true), (QStringList{"Apps", "Fixa", "Comprimida"}));
    EXPECT_TRUE(legend(false).isEmpty());
    c.model.setMemoryLegend(false);
    EXPECT_TRUE(legend(true).isEmpty());
    // The battery bar does not follow the warning.
    c.model.setBatteryWarning(50);
    EXPECT_EQ(sizes(c.example("battery", false)), QList<double>{87});
}

TEST(WidgetCards, ControlsWriteTheSettingsThatAPairedDeckReads)
{
    PagesDeck deck;
    Cards c(deck);
    // Adds the device directly, with no pairing exchange. The token authorizes both kinds of
    // request below: as a query parameter for the widgets, as a Bearer header for the event
    // stream.
    const QString token = deck.core->pairing().addDevice(QStringLiteral("tablet"), QStringLiteral("Tablet"),
                                                         QStringLiteral("ios"));
    // Sends a new request on each call, so a check sees what the server answers at that moment,
    // not a saved copy.
    const auto widgets = [&] { return deck.request("GET", "/api/v1/widgets?token=" + token.toUtf8()); };
    const auto options = [&](const char *key) { return widgets().json["options"][key]; };
    // The answer may leave "off" out, and indexing a const Json with a missing key is not allowed.
    // An empty array stands in for it, so both forms compare equal to "nothing is off".
    const auto off = [&] {
        const Json answer = widgets().json;
        return answer.contains("off") ? answer["off"] : Json::array();
    };
    ASSERT_EQ(widgets().status, 200);
    EXPECT_EQ(off(), Json::array());

    // The deck listens for changes.
    test::RawClient stream(deck.port());
    stream.send("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
    // The blank line ends the response headers. Waiting for it before the first change means the
    // stream is open when the event is sent.
    ASSERT_TRUE(stream.waitFor("\r\n\r\n"));

    QSignalSpy rows(&c.model, &QAbstractItemModel::dataChanged);
    // Counts the options apart from the rows: hiding a card must signal through the rows alone.
    QSignalSpy optionsSpy(&c.model, &WidgetCardsModel::optionsChanged);
    c.model.setVisible(QStringLiteral("cpu"), false);
    EXPECT_TRUE(stream.waitFor("event: widgets"));
    EXPECT_EQ(off(), Json::array({"cpu"}));
    EXPECT_EQ(c.at(QStringLiteral("cpu"), WidgetCardsModel::ShowRole), QStringLiteral("never"));
    EXPECT_FALSE(c.at(QStringLiteral("cpu"), WidgetCardsModel::IsShownRole).toBool());
    EXPECT_EQ(c.at(QStringLiteral("cpu"), WidgetCardsModel::NoteRole), kNever);
    EXPECT_EQ(optionsSpy.count(), 0) << "no option changed";
    c.model.setVisible(QStringLiteral("cpu"), true);
    EXPECT_EQ(off(), Json::array());
    EXPECT_EQ(c.at(QStringLiteral("cpu"), WidgetCardsModel::ShowRole), QStringLiteral("always"));
    c.model.setShow(QStringLiteral("network"), QStringLiteral("never"));
    EXPECT_EQ(off(), Json::array({"network"}));
    // Not one of the known values, so the setter leaves the stored "never" as it was.
    c.model.setShow(QStringLiteral("network"), QStringLiteral("sometimes"));
    EXPECT_EQ(c.at(QStringLiteral("network"), WidgetCardsModel::ShowRole), QStringLiteral("never"));

    c.model.setSpan(QStringLiteral("disk"), 2);
    EXPECT_EQ(options("disk")["span"], 2);
    EXPECT_EQ(c.at(QStringLiteral("disk"), WidgetCardsModel::SpanRole).toInt(), 2);

    c.model.setDiskShowsUsed(true);
    c.model.setNetworkInBits(true);
    c.model.setMemoryLegend(false);
    c.model.setBatteryWarning(35);
    // One each for disk, network, memory and battery. The setVisible, setShow and setSpan calls
    // before them add none.
    EXPECT_EQ(optionsSpy.count(), 4);
    EXPECT_EQ(options("disk")["number"], "used");
    EXPECT_EQ(options("network")["unit"], "bits");
    EXPECT_EQ(options("memory")["legend"], false);
    // The warning is stored and served although this deck has no battery card.
    EXPECT_EQ(options("battery")["warnBelow"], 35);
    // Writing a value again changes nothing and announces nothing.
    const int changes = static_cast<int>(rows.count());
    c.model.setBatteryWarning(35);
    c.model.setSpan(QStringLiteral("disk"), 2);
    EXPECT_EQ(optionsSpy.count(), 4);
    EXPECT_EQ(rows.count(), changes);

    // All of it is in the stored settings.
    const auto path = deck.core->settings().storePath();
    // The path is an optional and is dereferenced next.
    ASSERT_TRUE(path.has_value());
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Parsed from the file and not asked of the settings object, so a value kept only in memory
    // would fail here.
    const Json stored = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(stored["diskShowsUsed"], true);
    EXPECT_EQ(stored["batteryWarning"], 35);
}

// n columns need n × 256 + (n - 1) × 12 points. Two need 524, so 523 gives one; three need 792, so
// 791 still gives two and 800 gives three. A width below a single column, such as 100, gives one
// and not zero.
TEST(WidgetCards, ColumnsOfAtLeast256PointsFillTheWidth)
{
    EXPECT_EQ(deckgeometry::adaptiveColumns(523, 256, 12), 1);
    EXPECT_EQ(deckgeometry::adaptiveColumns(524, 256, 12), 2);
    EXPECT_EQ(deckgeometry::adaptiveColumns(791, 256, 12), 2);
    EXPECT_EQ(deckgeometry::adaptiveColumns(800, 256, 12), 3);
    EXPECT_EQ(deckgeometry::adaptiveColumns(100, 256, 12), 1);
}

} // namespace
} // namespace brimtile
