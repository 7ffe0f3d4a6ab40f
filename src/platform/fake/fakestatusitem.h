#pragma once

#include <QImage>
#include <QList>

#include "platform/statusitem.h"

namespace brimtile {

// A panel a test plays: it says when the item is shown and clicks it; the
// item keeps what it is given. Asking until the test answers.
class FakeStatusItem final : public StatusItem {
public:
    void setIcon(const QString &name, const QList<QImage> &images) override
    {
        iconName = name;
        pixmaps = images;
    }
    void setToolTip(const QString &title) override { toolTip = title; }
    void setMenu(MenuBuild build) override { menu = std::move(build); }
    bool refreshMenu() override
    {
        ++refreshes;
        return false;
    }

    // The panel's answers.
    void answer(bool shown, bool servicePresent) { setState({false, servicePresent, shown}); }
    using StatusItem::setState;

    QString iconName;
    QList<QImage> pixmaps;
    QString toolTip;
    MenuBuild menu;
    int refreshes = 0;
};

} // namespace brimtile
