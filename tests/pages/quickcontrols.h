/*
 * Gives QML tests one object that creates the models on request and steers the fakes behind them.
 * The constructor first lays out a temporary folder with documents and application entries, which
 * the choosers and bookmarks then read. The key presser and the key access model share one fake
 * clock, so advanceClock moves both.
 */
#pragma once

// Makes the editor controls' models for the Qt Quick tests, over fakes and
// temporary files, as the page models' factories make them in the app.

#include <memory>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QTemporaryDir>

#include "platform/filebookmark.h"
#include "actions/keypresser.h"
#include "actions/monitorinput.h"
#include "base/iconcatalog.h"
#include "appchoosermodel.h"
#include "editorrowmodels.h"
#include "filechoosermodel.h"
#include "iconpickermodel.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "support/testsupport.h"

namespace brimtile::test {

class QuickControls final : public QObject {
    Q_OBJECT
    // A folder holding "docs/report.txt", "docs/sub/" and "photos/", and
    // application folders with "org.example.Notes" (Notas) and
    // "org.example.Mail" (Correio).
    Q_PROPERTY(QString folder READ folder CONSTANT)
public:
    explicit QuickControls(QString iconFolder, QObject *parent = nullptr)
        : QObject(parent)
        , m_icons(std::move(iconFolder))
        , m_keys(std::make_shared<FakeKeyInjector>())
        , m_presser(m_keys, nullptr, m_clock)
        , m_displays(std::make_shared<FakeDdcDisplays>())
        , m_monitor(m_displays, [](std::chrono::milliseconds) {})
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("docs/sub"));
        root.mkpath(QStringLiteral("photos"));
        root.mkpath(QStringLiteral("apps/applications"));
        writeFile(root.filePath(QStringLiteral("docs/report.txt")), "report\n");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(255, 204, 0));
        icon.save(root.filePath(QStringLiteral("apps/notes.png")));
        // This entry has a name for pt_BR exactly, and its icon is given by full path, so no icon
        // theme is needed.
        writeFile(root.filePath(QStringLiteral("apps/applications/org.example.Notes.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Notes\nName[pt_BR]=Notas\nIcon=" +
                      root.filePath(QStringLiteral("apps/notes.png")).toUtf8() + "\n");
        // Only a plain "pt" name is given here, so the chooser, asked for pt-BR, has to fall back
        // from the region to the language to show "Correio".
        writeFile(root.filePath(QStringLiteral("apps/applications/org.example.Mail.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Mail\nName[pt]=Correio\n");
    }

    QString folder() const { return m_dir.path(); }

    Q_INVOKABLE QObject *iconPicker(const QString &glyph)
    {
        // The model gets this object as its parent. QML takes ownership of a returned object only
        // when it has no parent, so the models live until QuickControls goes.
        return new IconPickerModel(IconCatalog(m_icons), glyph, this);
    }
    Q_INVOKABLE QObject *fileChooser(const QString &start) { return new FileChooserModel(start, this); }
    Q_INVOKABLE QObject *appChooser()
    {
        return new AppChooserModel({m_dir.filePath(QStringLiteral("apps/applications"))}, QStringLiteral("pt-BR"),
                                   this);
    }
    Q_INVOKABLE QObject *keyAccess() { return new KeyAccessModel(m_presser, m_clock, this); }
    Q_INVOKABLE void setKeysAvailable(bool available) { m_keys->available = available; }
    // Moves the controls' clock on, running what falls due.
    Q_INVOKABLE void advanceClock(int ms) { m_clock.advance(std::chrono::milliseconds(ms)); }
    Q_INVOKABLE QObject *monitorNow(int input)
    {
        // The fake monitor's input is set before the model is made, so the model finds it in place
        // from the start.
        m_displays->monitor->input = quint16(input);
        return new MonitorNowModel(m_monitor, this);
    }
    // The bookmark of a path below folder.
    Q_INVOKABLE QByteArray bookmark(const QString &relative) const
    {
        // A path that cannot be bookmarked gives an empty array.
        return FileBookmark::make(m_dir.filePath(relative)).value_or(QByteArray());
    }

private:
    QTemporaryDir m_dir;
    QString m_icons;
    std::shared_ptr<FakeKeyInjector> m_keys;
    // Declared before m_presser, which is built with it; m_keys and m_displays likewise come
    // before their users.
    FakeClock m_clock;
    KeyPresser m_presser;
    std::shared_ptr<FakeDdcDisplays> m_displays;
    MonitorInput m_monitor;
};

} // namespace brimtile::test
