#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "claude/claudecodesetup.h"

namespace brimtile {

class UserDefaults;

// What opens the connect sheet: which parts to connect and, optionally,
// which places alone start ticked.
struct ClaudeConnectRequest {
    Q_GADGET
    Q_PROPERTY(QString id READ idText FINAL)
    Q_PROPERTY(bool limits MEMBER limits FINAL)
    Q_PROPERTY(bool sessions MEMBER sessions FINAL)
    Q_PROPERTY(QStringList only READ onlyList FINAL)
    Q_PROPERTY(bool hasOnly READ hasOnly FINAL)
public:
    QUuid id = QUuid::createUuid();
    bool limits = true;
    bool sessions = true;
    std::optional<QSet<QString>> only; // settings paths

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    bool hasOnly() const { return only.has_value(); }
    QStringList onlyList() const
    {
        QStringList list = only ? only->values() : QStringList();
        list.sort();
        return list;
    }
    bool operator==(const ClaudeConnectRequest &) const = default;
};

// How the user's Claude Code folders stand towards the app: the places,
// whether jq is there and the notices to show. Refreshed by the
// pages (on appearing and on activation) and by the actions that change
// something; it has no timer.
class ClaudeCodeWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeCodeWatch)
public:
    using Place = ClaudeCodeSetup::Place;

    enum class Part {
        Limits,   // "limits": the status line
        Sessions, // "sessions": the hooks
    };
    using Parts = std::set<Part>;
    using Connected = std::map<QString, Parts>; // settings path → parts

    struct Notice {
        enum class Kind {
            Found,      // folders: every folder found, none connected yet
            NewAccount, // places[0]: a place that sends nothing yet
            Broken,     // places[0], limits/sessions: what stopped
            Outdated,   // places: the places with old hooks
        };
        Kind kind = Kind::Found;
        QStringList folders;
        QList<Place> places;
        bool limits = false;
        bool sessions = false;

        QString id() const;
        bool operator==(const Notice &) const = default;
    };

    using MakeSetup = std::function<ClaudeCodeSetup()>;

    static inline const QString kConnectedKey = QStringLiteral("claudeCode.connected");
    static inline const QString kDismissedKey = QStringLiteral("claudeCode.dismissed");

    // The setup maker of the app: the given home folder and findJQ().
    static MakeSetup defaultMakeSetup(const QString &home);

    ClaudeCodeWatch(UserDefaults &defaults, MakeSetup makeSetup, QObject *parent = nullptr);

    const QList<Place> &places() const { return m_places; }
    const QList<Notice> &notices() const { return m_notices; }
    bool hasJQ() const { return m_hasJQ; }
    UserDefaults &defaults() const { return m_defaults; }
    const MakeSetup &makeSetup() const { return m_makeSetup; }

    void refresh();
    void dismiss(const Notice &notice);
    void dismiss(const QString &noticeID);
    void disconnected();

    Connected connected() const;
    void storeConnected(const Connected &connected);
    std::set<QString> dismissed() const;
    void storeDismissed(const std::set<QString> &dismissed);

    static QList<Notice> notices(const QList<Place> &places, const Connected &connected,
                                 const std::set<QString> &dismissed);

Q_SIGNALS:
    void placesChanged();
    void noticesChanged();
    void hasJQChanged();

private:
    UserDefaults &m_defaults;
    MakeSetup m_makeSetup;
    QList<Place> m_places;
    QList<Notice> m_notices;
    bool m_hasJQ = true;
};

// "~/a, ~/b e ~/c": the folders as one list of the current locale.
QString placeName(const QStringList &folders);
// "1 conta", or the count followed by " contas".
QString accountCountText(const QStringList &folders);

} // namespace brimtile

Q_DECLARE_METATYPE(brimtile::ClaudeConnectRequest)
