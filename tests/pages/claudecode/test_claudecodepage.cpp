// The Claude Code page and the models its layouts draw, over a real deck:
// which layout and texts they show as the feed store and the Claude Code
// folders change, what each of them notifies, the widget settings they
// write, the accounts, the token change and the disconnection.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include "base/tokens.h"
#include "claude/claudetesting.h"
#include "claudecodepage.h"
#include "claudeconnectpagemodel.h"
#include "pages/pagesdeck.h"
#include "platform/fake/fakeuserdefaults.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::PagesDeck;
using namespace std::chrono_literals;

namespace {

// A Claude Code page over a deck, with a home of its own; jq: the jq the
// page's setups run (the real one by default).
struct ClaudePage {
    // Only referred to, so the deck has to be declared before this object and outlive it; the page
    // works on its server, stores, clock and clipboard.
    PagesDeck &deck;
    // Declared ahead of the watch and the page because members are built in this order and
    // destroyed in reverse: the watch's callback reads the home's path, and the page uses the
    // watch.
    test::TempHome home;
    FakeUserDefaults defaults;
    ClaudeCodeWatch watch;
    ClaudeCodePage page;

    // The callback builds a new ClaudeCodeSetup at every call, over the temporary home, so the
    // real home folder is not touched. The jq path is captured by value because the callback
    // outlives the constructor.
    explicit ClaudePage(PagesDeck &d, std::optional<QString> jq = ClaudeCodeSetup::findJQ())
        : deck(d)
        , watch(defaults, [this, jq] { return ClaudeCodeSetup(home.path(), jq); })
        , page({d.core->server(), d.core->feeds(), d.core->settings()}, watch, d.clock, d.clipboard,
               QStringLiteral("pt-BR"))
    {
    }

    FeedStore &feeds() { return deck.core->feeds(); }
    DeckSettings &settings() { return deck.core->settings(); }

    // A post as the scripts make it, straight into the store.
    void post(const QString &source, const QString &extra, bool inGroup = true)
    {
        // Both %1 marks are filled with the source, so id and title are the same. The extra text
        // is pasted in raw after a comma, so it must be one or more JSON members without outer
        // braces.
        QString body = QStringLiteral(R"({"source":"%1","title":"%1")").arg(source);
        if (inGroup)
            body += QStringLiteral(R"(,"group":{"id":"claude-code","title":"Claude Code"})");
        body += QStringLiteral(",") + extra + QStringLiteral("}");
        // A failed ASSERT leaves just this helper, not the test that called it, so the body is
        // printed to make the failure readable there.
        ASSERT_EQ(feeds().apply(body.toUtf8()), FeedStore::PostResult::Accepted) << body.toStdString();
    }
};

// Every change signal of the page and of its models, to tell which fired.
class Notifications {
public:
    explicit Notifications(ClaudeCodePage &page)
    {
        // The accounts, the notices and the sheet are not watched, so their signals do not show up
        // in take().
        watch(QStringLiteral("page"), &page);
        watch(QStringLiteral("welcome"), page.welcome());
        watch(QStringLiteral("connected"), page.connectedModel());
        watch(QStringLiteral("options"), page.options());
    }

    // "model.signal" of every signal that fired since the last call, sorted.
    QStringList take()
    {
        QStringList fired;
        // A signal is named once however often it fired. Clearing every spy here is what makes the
        // next call start from nothing.
        for (const auto &[name, spy] : m_spies) {
            if (!spy->isEmpty())
                fired.append(name);
            spy->clear();
        }
        fired.sort();
        return fired;
    }

private:
    void watch(const QString &model, QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        // Starting after QObject's own methods leaves out destroyed and objectNameChanged. Signals
        // are found through the meta-object, so one newly added to a model is watched without
        // changing this class.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(model + QLatin1Char('.') + QString::fromLatin1(method.name()),
                                     std::make_unique<QSignalSpy>(object, method));
        }
    }

    // Held by pointer because a QSignalSpy can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

// Makes the "items" member alone, ready to be post()'s extra text: "5h" becomes an item with id
// "5h", label "L5h" and value 10. The ids go in unescaped, so they must not contain quotes.
QString percentItems(const QStringList &ids)
{
    QStringList items;
    for (const QString &id : ids)
        items.append(QStringLiteral(R"({"id":"%1","kind":"percent","label":"L%1","value":10})").arg(id));
    return QStringLiteral(R"("items":[)") + items.join(',') + QStringLiteral("]");
}

// The states build on each other: no folder, a folder, a token waiting, old-format numbers,
// connected, and back to waiting.
TEST(ClaudeCodePage, WelcomeLayoutTellsWhatIsThereAndWhatConnectingDoes)
{
    PagesDeck deck;
    ClaudePage c(deck);
    ClaudeCodePage &p = c.page;

    EXPECT_FALSE(p.connected());
    EXPECT_EQ(p.welcome()->about().toStdString(),
              "O Claude Code não está neste Mac. Quando estiver, o Conectar… se acende aqui.");
    EXPECT_EQ(p.welcome()->connectTitle().toStdString(), "Conectar…");
    EXPECT_FALSE(p.welcome()->canConnect()) << "no Claude Code folder";
    EXPECT_FALSE(p.welcome()->showsCancel());
    EXPECT_EQ(p.welcome()->statusText().toStdString(), "O Brimtile mostra antes o que vai mudar em cada pasta do Claude Code, "
                                            "e tira tudo em Conexão › Desconectar.");

    // The new folder is noticed through the refresh on the next line, not by making it.
    c.home.mkdir(".claude");
    c.watch.refresh();
    EXPECT_EQ(p.welcome()->about().toStdString(), "Seus limites e suas sessões no deck.");
    EXPECT_TRUE(p.welcome()->canConnect());
    // Connecting needs a folder and at least one of the two switches, so each is turned off in
    // turn and then both.
    p.welcome()->setWantsLimits(false);
    EXPECT_TRUE(p.welcome()->canConnect()) << "sessions alone";
    p.welcome()->setWantsSessions(false);
    EXPECT_FALSE(p.welcome()->canConnect()) << "both switches off";
    p.welcome()->setWantsSessions(true);

    // A token issued, nothing posted yet.
    c.feeds().setPendingHash(sha256Hex(QStringLiteral("t")));
    EXPECT_EQ(p.welcome()->about().toStdString(), "Aguardando o primeiro envio…");
    EXPECT_EQ(p.welcome()->connectTitle().toStdString(), "Conectar de novo…");
    EXPECT_TRUE(p.welcome()->showsCancel());
    EXPECT_EQ(p.welcome()->statusText().toStdString(),
              "Conectado. Os números chegam na próxima resposta do Claude Code; as sessões, numa sessão nova.");

    // A source outside the group: the old format.
    c.post(QStringLiteral("antigo"), percentItems({"a"}), false);
    // Old format means that sources exist but none belongs to the group. It outranks the waiting
    // state: the pending hash is still set, yet the cancel button goes away.
    EXPECT_TRUE(p.welcome()->hasOldFormat());
    EXPECT_FALSE(p.connected());
    EXPECT_FALSE(p.welcome()->showsCancel());
    EXPECT_EQ(p.welcome()->statusText().toStdString(),
              "Os números ainda chegam no formato antigo, e as casas já montadas continuam funcionando. Para ter o "
              "widget único, conecte de novo.");

    // The first post of the group switches to the connected layout; the
    // header counts every source of the store.
    c.post(QStringLiteral("principal"), percentItems({"5h"}));
    EXPECT_TRUE(p.connected());
    EXPECT_FALSE(p.welcome()->wasConnected());
    // The source outside the group is still in the store, but one source inside the group is
    // enough to end the old-format state.
    EXPECT_FALSE(p.welcome()->hasOldFormat());
    EXPECT_TRUE(p.connectedModel()->headerText().startsWith(QStringLiteral("Conectado · 2 contas · último envio "))) << p.connectedModel()->headerText().toStdString();
    c.feeds().remove(QStringLiteral("antigo"));
    // One account takes the singular "1 conta", which is why the removal is checked on the text
    // and not on a number.
    EXPECT_TRUE(p.connectedModel()->headerText().startsWith(QStringLiteral("Conectado · 1 conta · último envio ")));

    // Removing the group's last source goes back to waiting.
    c.feeds().remove(QStringLiteral("principal"));
    EXPECT_FALSE(p.connected());
    EXPECT_EQ(p.welcome()->about().toStdString(), "Aguardando o primeiro envio…");
}

TEST(ClaudeCodePage, EachModelNotifiesOnlyWhatReallyChanged)
{
    PagesDeck deck;
    ClaudePage c(deck);
    c.home.mkdir(".claude");
    c.watch.refresh();
    c.post(QStringLiteral("principal"), percentItems({"5h", "7d"}));
    // Made after the folder and the first post are in place, so the signals of the setup itself
    // are not counted.
    Notifications notified(c.page);
    using Names = QStringList;

    // The sources of the store told as changed when nothing did, the server,
    // the settings and the Claude Code folders likewise: nothing notifies.
    Q_EMIT c.feeds().sourcesChanged();
    // Emitted by hand, these signals claim a change while the values stay the same. A model that
    // passed them on without comparing with what it showed before would make the layouts redraw
    // for nothing.
    Q_EMIT c.feeds().tokenHashChanged();
    Q_EMIT deck.core->server().statusChanged();
    Q_EMIT c.settings().valuesChanged();
    c.watch.refresh();
    // Joined into one text so that a failure lists the signals that fired.
    EXPECT_EQ(notified.take().join(' ').toStdString(), "");
    c.page.welcome()->setWantsLimits(true);
    EXPECT_EQ(notified.take().join(' ').toStdString(), "") << "the switch was on already";

    // The steps run in this order on the same page, so each starts from the state the earlier ones
    // left; moving one can change what the others notify.
    const struct {
        const char *name;
        std::function<void()> change;
        Names expected;
    } steps[] = {
        {"a welcome switch", [&] { c.page.welcome()->setWantsLimits(false); }, {"welcome.wantsLimitsChanged"}},
        {"a colour threshold", [&] { c.page.options()->setYellow(90); }, {"options.yellowChanged"}},
        {"the show setting", [&] { c.page.options()->setShow(QStringLiteral("never")); }, {"options.showChanged"}},
        {"a line",
         [&] { c.page.options()->toggleLine(QStringLiteral("7d")); },
         {"options.lineChipsChanged", "options.chosenLinesChanged"}},
        {"the sessions widget's size",
         [&] { c.page.options()->setSessionsSpan(c.page.options()->sessionsSpan() == 1 ? 2 : 1); },
         {"options.sessionsSpanChanged"}},
        {"a labelled session",
         [&] {
             // The items are the same as before and the clock has not moved, so the labelled
             // session is the only news and neither the lines nor the header may notify.
             c.post(QStringLiteral("principal"),
                    percentItems({"5h", "7d"}) + QStringLiteral(R"(,"activity":{"id":"b","state":"working","label":"proj"})"));
         },
         {"connected.sessionsConnectedChanged"}},
        {"a second account, outside the group",
         [&] { c.post(QStringLiteral("antigo"), percentItems({"a"}), false); },
         {"connected.headerTextChanged"}},
        {"the group's last source gone",
         [&] { c.feeds().remove(QStringLiteral("principal")); },
         {"page.connectedChanged", "welcome.hasOldFormatChanged", "welcome.statusTextChanged",
          "connected.headerTextChanged", "connected.limitsOnChanged", "connected.sessionsConnectedChanged",
          "options.accountChoicesChanged", "options.lineChipsChanged", "options.chosenLinesChanged",
          "options.exampleRowsChanged", "options.exampleAccountsChanged"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // A copy, as the table is const. take() sorts its names, so these are sorted too and the
        // table can list them in reading order.
        Names expected = step.expected;
        expected.sort();
        EXPECT_EQ(notified.take().join(' ').toStdString(), expected.join(' ').toStdString());
    }
}

TEST(ClaudeCodePage, HeaderAndAccountTimesAreRedrawnEveryThirtySeconds)
{
    // The deck's clock is fake, so five minutes pass at once and the times below are exact.
    PagesDeck deck;
    ClaudePage c(deck);
    c.post(QStringLiteral("principal"), percentItems({"5h"}));
    FeedAccountsModel &accounts = *c.page.connectedModel()->accounts();
    ASSERT_EQ(accounts.rowCount(), 1);
    const QString header = c.page.connectedModel()->headerText();
    // Read through the model's role, as the account rows show it, because the list has to be
    // refreshed as well as the header.
    const QString lastPost = accounts.data(accounts.index(0), FeedAccountsModel::LastPostRole).toString();
    EXPECT_TRUE(lastPost.startsWith(QStringLiteral("Último envio "))) << lastPost.toStdString();

    deck.clock.advance(29s);
    EXPECT_EQ(c.page.connectedModel()->headerText(), header) << "not redrawn before 30 s";
    // Now 5 min 29 s after the post, told in whole minutes as "há 5 minutos" by the header and the
    // account row alike.
    deck.clock.advance(5min);
    EXPECT_NE(c.page.connectedModel()->headerText(), header);
    EXPECT_TRUE(c.page.connectedModel()->headerText().endsWith(QStringLiteral("há 5 minutos"))) << c.page.connectedModel()->headerText().toStdString();
    EXPECT_EQ(accounts.data(accounts.index(0), FeedAccountsModel::LastPostRole).toString(),
              QStringLiteral("Último envio há 5 minutos"));
}

TEST(ClaudeCodePage, PanesFollowTheItemsAndTheLabelledSessions)
{
    PagesDeck deck;
    ClaudePage c(deck);
    // Belonging to the group is what makes the page connected; empty items leave the limits pane
    // off, and an activity without a label does not count as a session.
    c.post(QStringLiteral("principal"), QStringLiteral(R"("items":[],"activity":{"id":"a","state":"working"})"));
    EXPECT_TRUE(c.page.connected());
    EXPECT_FALSE(c.page.connectedModel()->limitsOn());
    EXPECT_FALSE(c.page.connectedModel()->sessionsConnected()) << "an activity without a label";
    c.post(QStringLiteral("principal"), QStringLiteral(R"("items":[],"activity":{"id":"b","state":"working","label":"proj"})"));
    EXPECT_TRUE(c.page.connectedModel()->sessionsConnected());
    c.post(QStringLiteral("principal"), percentItems({"5h"}));
    EXPECT_TRUE(c.page.connectedModel()->limitsOn());
}

TEST(ClaudeCodePage, WidgetSettingsAreWrittenToTheGroupOptions)
{
    PagesDeck deck;
    ClaudePage c(deck);
    ClaudeCodePage &p = c.page;
    // Five items, one more than the widget can show, so that the limit of four comes into play.
    c.post(QStringLiteral("principal"), percentItems({"5h", "7d", "contexto", "sonnet", "opus"}));
    // Without this step both posts would carry the same time, and "newest first" below would have
    // nothing to go by.
    deck.clock.advance(1s);
    c.post(QStringLiteral("work"), percentItems({"5h"}));

    // Lines: the first four of five, the fifth chip disabled.
    EXPECT_EQ(p.options()->chosenLines(), (QStringList{"5h", "7d", "contexto", "sonnet"}));
    EXPECT_EQ(p.options()->linesNote().toStdString(), "Já são 4, o máximo. Desligue uma para ligar outra.");
    // Stops here if there are fewer chips, since the fifth is read by index next.
    ASSERT_EQ(p.options()->lineChips().size(), 5);
    EXPECT_FALSE(p.options()->lineChips()[4].toMap()["enabled"].toBool());
    EXPECT_FALSE(p.options()->lineChips()[4].toMap()["on"].toBool());
    p.options()->toggleLine(QStringLiteral("7d"));
    // Turning "7d" off leaves three lines, so the fifth chip can be turned on and the note no
    // longer speaks of the maximum.
    EXPECT_TRUE(p.options()->lineChips()[4].toMap()["enabled"].toBool());
    EXPECT_EQ(p.options()->linesNote().toStdString(), "Em 1 casa, só a primeira.");
    p.options()->toggleLine(QStringLiteral("opus"));
    EXPECT_EQ(c.settings().groupOptions(QStringLiteral("claude-code")).lines,
              (QStringList{"5h", "contexto", "sonnet", "opus"}))
        << "stored in item order, not click order";

    // Examples: fixed values, newest account first until one is chosen.
    ASSERT_EQ(p.options()->exampleRows().size(), 5);
    // The posts above all sent 10, so 23, 51 and 41 show that the examples do not come from the
    // feed. The five rows include "7d", which is switched off at this point.
    EXPECT_EQ(p.options()->exampleRows()[0].toMap()["value"], 23);
    EXPECT_EQ(p.options()->exampleRows()[1].toMap()["value"], 51);
    EXPECT_EQ(p.options()->exampleRows()[3].toMap()["value"], 41);
    EXPECT_EQ(p.options()->exampleRows()[3].toMap()["icon"], QStringLiteral("speed"));
    EXPECT_EQ(p.options()->exampleAccounts(), (QStringList{"work", "principal"}));

    // Account: "Última usada", then each group source.
    ASSERT_EQ(p.options()->accountChoices().size(), 3);
    EXPECT_EQ(p.options()->accountChoices()[0].toMap()["title"].toString().toStdString(), "Última usada");
    // No account stored means the first choice, the one that follows the latest post.
    EXPECT_EQ(p.options()->accountIndex(), 0);
    p.options()->setAccount(QStringLiteral("principal"));
    EXPECT_EQ(c.settings().groupOptions(QStringLiteral("claude-code")).source, QStringLiteral("principal"));
    EXPECT_EQ(p.options()->accountIndex(), 1);
    EXPECT_EQ(p.options()->exampleAccounts(), QStringList{"principal"});
    c.feeds().remove(QStringLiteral("principal"));
    // The removed account is still the stored choice, which matches no entry any more, hence -1
    // and not a silent jump to the first. The example falls back to the account that is left.
    EXPECT_EQ(p.options()->accountIndex(), -1) << "a source gone selects nothing";
    EXPECT_EQ(p.options()->exampleAccounts(), QStringList{"work"});
    // An empty id stands for "Última usada" and is stored as no source at all, not as an empty
    // text.
    p.options()->setAccount(QString());
    EXPECT_FALSE(c.settings().groupOptions(QStringLiteral("claude-code")).source);

    // Show, sizes, colours and stale time.
    p.options()->setShow(QStringLiteral("whenAvailable"));
    EXPECT_EQ(c.settings().show(QStringLiteral("group:claude-code")), DeckSettings::Show::whenAvailable);
    EXPECT_EQ(p.options()->show(), QStringLiteral("whenAvailable"));
    p.options()->setGroupSpan(2);
    p.options()->setSessionsSpan(2);
    // The group's widget and the sessions' widget keep their settings under different keys, so one
    // can be resized without the other.
    EXPECT_EQ(c.settings().span(QStringLiteral("group:claude-code")), 2);
    EXPECT_EQ(c.settings().span(QStringLiteral("sessions:claude-code")), 2);
    p.options()->setYellow(95);
    p.options()->setRed(10);
    // Yellow at 95 above red at 10 is stored as given: neither value is clamped to or moved by the
    // other.
    EXPECT_EQ(c.settings().groupOptions(QStringLiteral("claude-code")).yellow, 95);
    EXPECT_EQ(c.settings().groupOptions(QStringLiteral("claude-code")).red, 10) << "thresholds are independent";
    // Whole hours are told in hours, with a singular for 60 minutes; other values stay in minutes.
    // So 300 becomes 5 hours and 45 stays 45.
    const struct {
        int minutes;
        const char *subtitle;
    } stale[] = {{300, "Some sem envio há 5 horas, e volta sozinho."},
                 {60, "Some sem envio há 1 hora, e volta sozinho."},
                 {45, "Some sem envio há 45 minutos, e volta sozinho."}};
    for (const auto &row : stale) {
        p.options()->setStaleMinutes(row.minutes);
        EXPECT_EQ(c.settings().groupOptions(QStringLiteral("claude-code")).staleMinutes, row.minutes);
        EXPECT_EQ(p.options()->staleSubtitle().toStdString(), row.subtitle);
    }
}

TEST(ClaudeCodePage, AccountsListEverySourceAndAreRenamedAndRemoved)
{
    PagesDeck deck;
    ClaudePage c(deck);
    c.post(QStringLiteral("principal"), percentItems({"5h"}));
    c.post(QStringLiteral("antigo"), percentItems({"a"}), false);
    FeedAccountsModel &accounts = *c.page.connectedModel()->accounts();
    c.post(QStringLiteral("vazio"), QStringLiteral(R"("items":[])"));
    ASSERT_EQ(accounts.rowCount(), 3) << "a source outside the group is an account too";
    EXPECT_EQ(accounts.data(accounts.index(2), FeedAccountsModel::LastPostRole), QString())
        << "nothing dated posted yet: no time to tell";
    accounts.remove(QStringLiteral("vazio"));
    // The remaining rows keep their places when the last one goes.
    EXPECT_EQ(accounts.data(accounts.index(1), FeedAccountsModel::SourceIdRole), QStringLiteral("antigo"));

    // Both spies start after the first removal, so the counts below belong to the rename and to
    // the removal of "principal".
    QSignalSpy removed(&accounts, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&accounts, &QAbstractItemModel::dataChanged);
    accounts.rename(QStringLiteral("principal"), QString(70, QLatin1Char('x')));
    // Names are cut at 60 characters, so 10 of the 70 are dropped. The examples of the widget must
    // show the cut name as well.
    EXPECT_EQ(accounts.data(accounts.index(0), FeedAccountsModel::NameRole), QString(60, QLatin1Char('x')));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c.page.options()->exampleAccounts(), QStringList{QString(60, QLatin1Char('x'))});
    accounts.rename(QStringLiteral("principal"), QStringLiteral("  "));
    // A blank name removes the given one, and the source's own title, here the same as its id,
    // shows again.
    EXPECT_EQ(accounts.data(accounts.index(0), FeedAccountsModel::NameRole), QStringLiteral("principal"));

    accounts.remove(QStringLiteral("principal"));
    // Announced as one removed row and not as a reset.
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(accounts.rowCount(), 1);
    EXPECT_EQ(accounts.data(accounts.index(0), FeedAccountsModel::SourceIdRole), QStringLiteral("antigo"));
    // An account is left, but it is outside the group, and that alone does not keep the connected
    // layout.
    EXPECT_FALSE(c.page.connected());
}

TEST(ClaudeCodePage, TokenChangeKeepsTheScriptsOnAnAcceptedToken)
{
    // Stands for the token the scripts hold before the change; it must stay accepted for as long
    // as they may still send it.
    const QString previousHash = sha256Hex(QStringLiteral("antes"));
    // Each case puts something of the wrong type in the way. A file where the folder belongs stops
    // the change before any token is written. A folder where the send script belongs stops it
    // after feed.curl already holds the new token.
    const struct {
        const char *name;
        const char *blocker; // made a folder or a file before the change
        bool blockerIsFile;
        bool newTokenPending; // the new token reached feed.curl
    } cases[] = {
        {"NoFolderForTheFiles", ".config/brimtile", true, false},
        {"ScriptsCannotBeWritten", ".config/brimtile/send", false, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // A new deck and home for each case, so no file or hash of the first failure reaches the
        // second.
        PagesDeck deck;
        ClaudePage c(deck);
        c.feeds().setPendingHash(previousHash);
        // A port unlike the deck's own, so that it can be told afterwards whether the change
        // replaced it.
        c.feeds().setCommandPort(7000);
        if (row.blockerIsFile)
            c.home.write(QString::fromUtf8(row.blocker), "x");
        else
            c.home.mkdir(QString::fromUtf8(row.blocker));

        c.page.changeToken();
        EXPECT_EQ(c.page.tokenTitle().toStdString(), "Trocar") << "the change failed";
        // Read back from the files in the home by a separate setup, so it is what the scripts
        // would really send, not what the page believes it wrote.
        const auto written = ClaudeCodeSetup(c.home.path()).token();
        if (row.newTokenPending) {
            ASSERT_TRUE(written);
            // The change failed, but the scripts already have the new token. Its hash and the
            // current port must be kept, or their next post would be turned away.
            EXPECT_EQ(c.feeds().pendingHash(), sha256Hex(*written));
            EXPECT_EQ(c.feeds().commandPort(), deck.port());
        } else {
            EXPECT_FALSE(written);
            // Nothing was written, so the scripts still have the old token, and both the old hash
            // and the old port stay.
            EXPECT_EQ(c.feeds().pendingHash(), previousHash);
            EXPECT_EQ(c.feeds().commandPort(), 7000);
        }
        // Read from disk without moving the clock: a hash kept just in memory would be lost on a
        // restart while the scripts go on with the written token.
        const Json stored = parseJson(test::readFile(deck.data.filePath(QStringLiteral("Brimtile/feeds.json")))).value();
        EXPECT_EQ(QString::fromStdString(stored["pendingHash"].get<std::string>()), *c.feeds().pendingHash())
            << "saved at once";
    }

    // A change that works: "Trocado", and the hash of the written token pending.
    PagesDeck deck;
    ClaudePage c(deck);
    c.page.changeToken();
    EXPECT_EQ(c.page.tokenTitle().toStdString(), "Trocado");
    const auto token = ClaudeCodeSetup(c.home.path()).token();
    ASSERT_TRUE(token);
    EXPECT_EQ(c.feeds().pendingHash(), sha256Hex(*token));
}

TEST(ClaudeCodePage, DisconnectShowsThePlacesItCouldNotEdit)
{
    PagesDeck deck;
    // A jq that always fails: no edit can be made.
    ClaudePage c(deck, QStringLiteral("/bin/false"));
    // A status line that wraps the user's own: the last argument names the file under
    // .config/brimtile/statusline that holds the original command, "my-line" here.
    const QByteArray wrapped = R"({"statusLine":{"type":"command","command":"sh \"$HOME/.config/brimtile/statusline.sh\" 0123456789ab"}})";
    c.home.write(".claude-work/settings.json", wrapped);
    c.home.write(".config/brimtile/statusline/0123456789ab", "my-line");
    // Gives the disconnection something to clear in the store, checked at the end.
    c.feeds().setPendingHash(sha256Hex(QStringLiteral("t")));
    c.watch.refresh();

    c.page.disconnect();
    ASSERT_EQ(c.page.disconnectProblems().size(), 1);
    EXPECT_EQ(c.page.disconnectProblems()[0].toStdString(),
              "~/.claude-work: o settings.json não é um JSON que o Brimtile entenda, e o que o Brimtile pôs nele ficou.");
    // Byte for byte the same: a failed edit must not leave the user's settings half written. As
    // the wrapper is still in there, the file with the wrapped line has to stay too.
    EXPECT_EQ(c.home.read(".claude-work/settings.json"), wrapped);
    EXPECT_EQ(c.home.read(".config/brimtile/statusline/0123456789ab"), "my-line") << "still needed by the wrapper";
    EXPECT_FALSE(c.feeds().pendingHash()) << "the store is cleared all the same";
    EXPECT_EQ(c.page.welcome()->connectTitle().toStdString(), "Conectar…");
}

TEST(ClaudeCodePage, ConnectRequestsFollowTheSwitchesPartsAndNotices)
{
    PagesDeck deck;
    ClaudePage c(deck);
    c.home.mkdir(".claude");
    c.watch.refresh();
    QSignalSpy sheets(&c.page, &ClaudeCodePage::sheetChanged);

    // With the limits off, the sheet opened next must plan for the sessions alone.
    c.page.welcome()->setWantsLimits(false);
    c.page.connectClaude();
    // There is no sheet until one is asked for, so this also guards the uses of the pointer below.
    ASSERT_NE(c.page.sheet(), nullptr);
    EXPECT_EQ(c.page.sheet()->places().size(), 1) << "loaded when shown";
    EXPECT_TRUE(c.page.sheet()->canConnect());
    const QStringList plan = c.page.sheet()->places()[0].toMap()["plan"].toStringList();
    EXPECT_EQ(plan, QStringList{"Sessões: avisos (hooks) acrescentados ao settings.json; os seus continuam."})
        << "sessions alone";
    c.page.sheet()->copyJQ();
    EXPECT_EQ(deck.clipboard.text, QStringLiteral("sudo apt install jq"));
    EXPECT_EQ(c.page.sheet()->copyTitle().toStdString(), "Copiado");
    deck.clock.advance(5s);
    EXPECT_EQ(c.page.sheet()->copyTitle().toStdString(), "Copiado") << "stays while the sheet is open";

    // A new folder while the sheet is open is found when the app comes back.
    c.home.write(".claude-b/settings.json", "{}");
    // Emitted by hand, since no window gains focus in a test; the sheet looks for folders again on
    // this signal.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(c.page.sheet()->places().size(), 2);
    // A folder found later is chosen from the start, like the first one.
    EXPECT_EQ(c.page.sheet()->chosen().size(), 2);

    c.page.closeSheet();
    EXPECT_EQ(c.page.sheet(), nullptr);
    // One change when the sheet opened and one when it closed; finding the second folder does not
    // count.
    EXPECT_EQ(sheets.count(), 2);

    // The part asked for outranks the welcome switches: limits are still switched off there, yet
    // the plan is about the limits and leaves the sessions out.
    c.page.connectPart(QStringLiteral("limits"));
    ASSERT_NE(c.page.sheet(), nullptr);
    EXPECT_EQ(c.page.sheet()->places()[0].toMap()["plan"].toStringList(),
              QStringList{"Limites: o Brimtile põe uma statusline que só manda os números; embaixo do Claude Code nada "
                          "muda."});
    c.page.closeSheet();

    // The server down: nothing can be connected, no token changed.
    PagesDeck stopped(QStringLiteral("mesa.local"), false);
    ClaudePage s(stopped);
    s.home.mkdir(".claude");
    s.watch.refresh();
    // The folder exists and both switches are untouched, so the stopped server is what keeps
    // connecting disabled.
    EXPECT_FALSE(s.page.serverRunning());
    EXPECT_FALSE(s.page.welcome()->canConnect());
    s.page.changeToken();
    EXPECT_FALSE(s.feeds().pendingHash()) << "no token change while the server is down";
}

TEST(ClaudeCodePage, NoticeButtonsUpdateInPlaceOrOpenTheSheetForTheirPlace)
{
    PagesDeck deck;
    ClaudePage c(deck);
    // Hooks of an older version, and the app's files gone.
    c.home.write(".claude/settings.json",
                 R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"curl -K ~/.config/brimtile/feed.curl"}]}]}})");
    c.watch.refresh();
    // A reference to the page's own model, so the same object is read again after each press.
    ClaudeNoticesPageModel &notices = *c.page.notices();
    ASSERT_EQ(notices.rows().size(), 1);
    EXPECT_EQ(notices.rows()[0].toMap()["action"].toString().toStdString(), "Atualizar");

    // The first press brings back the app's files but leaves the old hooks in settings.json, so
    // the notice stays and its button now offers to connect again.
    c.page.pressNotice(QStringLiteral("outdated"));
    EXPECT_EQ(c.page.sheet(), nullptr) << "an update, in place";
    EXPECT_TRUE(notices.needsConnecting());
    EXPECT_EQ(notices.rows()[0].toMap()["action"].toString().toStdString(), "Conectar de novo…");

    // The same notice id as before: what a press does depends on the state the notice is in, not
    // on its id.
    c.page.pressNotice(QStringLiteral("outdated"));
    ASSERT_NE(c.page.sheet(), nullptr);
    // Just the settings file the notice is about is chosen. The plan speaks of replacing the old
    // hooks, not of adding new ones beside them.
    EXPECT_EQ(c.page.sheet()->chosen(), QStringList{c.home.file(".claude/settings.json")});
    EXPECT_EQ(c.page.sheet()->places()[0].toMap()["plan"].toStringList(),
              QStringList{"Sessões: os avisos do Brimtile passam para a versão nova; os seus continuam."})
        << "sessions alone";
}

} // namespace
