#pragma once

// The C++ side of the Brimtile.Pages QML module: the models the window is
// handed, and two stateless helpers, the colours and the kit's functions.

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "appearance.h"
#include "claudecodepage.h"
#include "claudeconnectpagemodel.h"
#include "claudenoticespagemodel.h"
#include "approval.h"
#include "buttoneditor.h"
#include "buttonspagemodel.h"
#include "devicespage.h"
#include "generalpage.h"
#include "pagemodels.h"
#include "sidebarmodel.h"
#include "updatesmodel.h"
#include "widgetcards.h"
#include "windowmodel.h"

namespace brimtile {

struct WindowModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::WindowModel)
    QML_NAMED_ELEMENT(WindowModel)
    QML_UNCREATABLE("made by the app")
};

struct SidebarModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::SidebarModel)
    QML_NAMED_ELEMENT(SidebarModel)
    QML_UNCREATABLE("made by the app")
};

struct AppearanceForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::Appearance)
    QML_NAMED_ELEMENT(Appearance)
    QML_UNCREATABLE("made by the app")
};

struct ApprovalModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ApprovalModel)
    QML_NAMED_ELEMENT(ApprovalModel)
    QML_UNCREATABLE("made by the app")
};

struct WidgetCardsModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::WidgetCardsModel)
    QML_NAMED_ELEMENT(WidgetCardsModel)
    QML_UNCREATABLE("made by the page models")
};

struct ClaudeCodeWatchForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ClaudeCodeWatch)
    QML_NAMED_ELEMENT(ClaudeCodeWatch)
    QML_UNCREATABLE("made by the window model")
};

struct ClaudeCodePageForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ClaudeCodePage)
    QML_NAMED_ELEMENT(ClaudeCodePage)
    QML_UNCREATABLE("made by the page models")
};

struct FeedAccountsModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::FeedAccountsModel)
    QML_NAMED_ELEMENT(FeedAccountsModel)
    QML_UNCREATABLE("made by the Claude Code page")
};

struct ClaudeConnectPageModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ClaudeConnectPageModel)
    QML_NAMED_ELEMENT(ClaudeConnectPageModel)
    QML_UNCREATABLE("made by the Claude Code page")
};

struct ClaudeNoticesPageModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ClaudeNoticesPageModel)
    QML_NAMED_ELEMENT(ClaudeNoticesPageModel)
    QML_UNCREATABLE("made by the Claude Code page")
};

struct ButtonsPageModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ButtonsPageModel)
    QML_NAMED_ELEMENT(ButtonsPageModel)
    QML_UNCREATABLE("made by the page models")
};

struct ButtonRowsModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ButtonRowsModel)
    QML_NAMED_ELEMENT(ButtonRowsModel)
    QML_UNCREATABLE("made by the buttons page")
};

struct ButtonEditorModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ButtonEditorModel)
    QML_NAMED_ELEMENT(ButtonEditorModel)
    QML_UNCREATABLE("made by the buttons page")
};

struct PageModelsForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::PageModels)
    QML_NAMED_ELEMENT(PageModels)
    QML_UNCREATABLE("made by the app")
};

struct GeneralPageForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::GeneralPage)
    QML_NAMED_ELEMENT(GeneralPageModel)
    QML_UNCREATABLE("made by the page models")
};

struct DevicesPageForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::DevicesPage)
    QML_NAMED_ELEMENT(DevicesPageModel)
    QML_UNCREATABLE("made by the page models")
};

struct PendingRequestsModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::PendingRequestsModel)
    QML_NAMED_ELEMENT(PendingRequestsModel)
    QML_UNCREATABLE("made by the devices page")
};

struct PairedDevicesModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::PairedDevicesModel)
    QML_NAMED_ELEMENT(PairedDevicesModel)
    QML_UNCREATABLE("made by the devices page")
};

struct UpdatesModelForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::UpdatesModel)
    QML_NAMED_ELEMENT(UpdatesModel)
    QML_UNCREATABLE("made by the app")
};

// The palette for QML: Colors.color("pink"), Colors.accentYellow, ...
// Not final: QML's type registration derives from it.
class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accentYellow READ accentYellow CONSTANT FINAL)
    Q_PROPERTY(QColor accentInk READ accentInk CONSTANT FINAL)
    Q_PROPERTY(QColor accentViolet READ accentViolet CONSTANT FINAL)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT FINAL)
    Q_PROPERTY(QVariantList brandGradient READ brandGradient CONSTANT FINAL)
    Q_PROPERTY(QColor deckLabel READ deckLabel CONSTANT FINAL)
    Q_PROPERTY(QColor deckSourceLabel READ deckSourceLabel CONSTANT FINAL)
    Q_PROPERTY(QColor deckTrack READ deckTrack CONSTANT FINAL)
    Q_PROPERTY(QVariantList deckSeries READ deckSeries CONSTANT FINAL)
    Q_PROPERTY(QColor deckGreen READ deckGreen CONSTANT FINAL)
    Q_PROPERTY(QColor deckYellow READ deckYellow CONSTANT FINAL)
    Q_PROPERTY(QColor deckRed READ deckRed CONSTANT FINAL)
    Q_PROPERTY(QColor deckOrange READ deckOrange CONSTANT FINAL)
public:
    explicit Colors(QObject *parent = nullptr);

    Q_INVOKABLE QColor color(const QString &name) const;

    QColor accentYellow() const;
    QColor accentInk() const;
    QColor accentViolet() const;
    QColor windowBackground() const;
    QVariantList brandGradient() const;
    QColor deckLabel() const;
    QColor deckSourceLabel() const;
    QColor deckTrack() const;
    QVariantList deckSeries() const;
    QColor deckGreen() const;
    QColor deckYellow() const;
    QColor deckRed() const;
    QColor deckOrange() const;
};

// The kit's functions for QML.
// Not final: QML's type registration derives from it.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Kit(QObject *parent = nullptr);

    // The number in the app's language.
    Q_INVOKABLE QString formattedNumber(double value) const;
    // The single emoji the text starts with, or "".
    Q_INVOKABLE QString normalizedEmoji(const QString &text) const;
    // Whether an icon of that name may be drawn at all.
    Q_INVOKABLE bool isIconName(const QString &name) const;
    // The icon's image source tinted in color, or "" for a name that may not
    // be drawn.
    Q_INVOKABLE QString iconSource(const QString &name, const QColor &color) const;
    // {width, height, scale} of the size chooser's preview area.
    Q_INVOKABLE QVariantMap sizeStagePreview(double offeredWidth) const;
    // The example bar's part widths, then the track's.
    Q_INVOKABLE QVariantList exampleBarWidths(const QVariantList &percents, double barWidth) const;
    // The example chart's points as {x, y} objects.
    Q_INVOKABLE QVariantList exampleChartPoints(const QVariantList &values, double width, double height) const;
    // The Claude Code previews: the rows ({id, ...}) whose id lines names, in
    // row order; the account shown; a value's level colour; its whole number.
    // (Lists come as script arrays or variant lists.)
    Q_INVOKABLE QVariantList claudeShownRows(const QVariant &rows, const QVariant &lines) const;
    Q_INVOKABLE QString claudeAccountText(const QVariant &accounts) const;
    Q_INVOKABLE QColor levelColor(double value, qint64 yellow, qint64 red) const;
    Q_INVOKABLE QString wholeNumber(double value) const;
    // The cells a preview draws for only (0 for none).
    Q_INVOKABLE QVariantList exampleCells(int only) const;
    // A session star's spokes in a width × height frame, as {x1, y1, x2, y2}.
    Q_INVOKABLE QVariantList sessionStarSpokes(double width, double height) const;
    // How many columns of at least minimum points, gap apart, fit in width.
    Q_INVOKABLE int adaptiveColumns(double width, double minimum, double gap) const;
    // {width, height, scale} of the Claude Code banner's canvas.
    Q_INVOKABLE QVariantMap bannerCanvas(double offeredWidth) const;
};

} // namespace brimtile
