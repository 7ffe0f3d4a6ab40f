#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "windowsection.h"

namespace brimtile {

class UserDefaults;

// Which page the main window shows, for the life of the process, and the
// one Claude Code watch the pages share. Every launch starts on general.
class WindowModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(WindowModel)
    // The case name of the chosen section ("nowPlaying").
    Q_PROPERTY(QString sectionName READ sectionName NOTIFY sectionChanged FINAL)
    // The sidebar's selection: reads the chosen section's name; writing
    // nothing, the current name or a name of no section is ignored.
    Q_PROPERTY(QVariant selection READ selectionValue WRITE setSelectionValue NOTIFY sectionChanged FINAL)
    Q_PROPERTY(brimtile::ClaudeCodeWatch *claude READ claudeWatch CONSTANT FINAL)
public:
    // The watch is made here, over defaults and makeSetup, and not refreshed.
    WindowModel(UserDefaults &defaults, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent = nullptr);

    WindowSection section() const { return m_section; }
    // Stores section and tells observers, unless it is the current one.
    void setSection(WindowSection section);

    std::optional<WindowSection> selection() const { return m_section; }
    void setSelection(std::optional<WindowSection> selection);

    ClaudeCodeWatch &claude() { return m_claude; }

    QString sectionName() const;
    // The title of the section of that case name, "" for a name of none.
    Q_INVOKABLE QString titleOf(const QString &sectionName) const;
    QVariant selectionValue() const;
    void setSelectionValue(const QVariant &value);
    ClaudeCodeWatch *claudeWatch() { return &m_claude; }

Q_SIGNALS:
    void sectionChanged();

private:
    WindowSection m_section = WindowSection::general;
    ClaudeCodeWatch m_claude;
};

} // namespace brimtile
