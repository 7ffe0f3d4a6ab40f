#pragma once

#include <optional>

#include <QObject>
#include <QString>

namespace brimtile {

// Opening the app when the user logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<app id>.desktop). The entry's command sets an
// environment variable so that the app can tell a login start apart; it
// names the program in TryExec too, so that the session skips an entry whose
// program was removed. The
// entry itself is the only truth: it is read at creation and after each
// change. Main thread only.
class LaunchAtLogin final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchAtLogin)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged FINAL)
    Q_PROPERTY(bool needsApproval READ needsApproval NOTIFY needsApprovalChanged FINAL)
public:
    static constexpr const char *kAppId = "brimtile";
    // Set to "1" in the environment of a start made by the autostart entry.
    static constexpr const char *kLoginStartVariable = "BRIMTILE_LOGIN_START";

    // The user's autostart folder and this executable.
    explicit LaunchAtLogin(QObject *parent = nullptr);
    // An explicit autostart folder and executable (tests, other layouts).
    LaunchAtLogin(QString autostartFolder, QString executable, QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    // Linux has no approval step: always false.
    bool needsApproval() const { return m_needsApproval; }

    // Writes or removes the entry (errors are ignored), then reads it again.
    void setEnabled(bool enabled);

    // The entry's path and the text written into it.
    QString entryPath() const;
    QString entryText() const;

    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
    static QString defaultAutostartFolder();
    // Whether this process was started by the autostart entry (the variable
    // holds "1").
    static bool isLoginStart();
    // exec value quoting of desktop entries: the argument in double quotes
    // with ", `, $ and \ escaped.
    static QString quoteExecArgument(const QString &argument);
    // string value escapes of desktop entries: backslash, line breaks and
    // tabs, and spaces at either end.
    static QString escapeString(const QString &value);

Q_SIGNALS:
    void isEnabledChanged();
    void needsApprovalChanged();

private:
    bool readStatus() const;
    void setIsEnabled(bool value);
    void setNeedsApproval(bool value);

    QString m_folder;
    QString m_executable;
    bool m_isEnabled = false;
    bool m_needsApproval = false;
};

} // namespace brimtile
