#pragma once

#include <optional>

#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace brimtile::test {

// The item of that name anywhere under root, delegates of repeaters and
// loaded pages included (they are child items, not child objects); with
// shownOnly, hidden ones (a closed popup's, a list's that is not open) are
// passed over.
inline QQuickItem *findItem(QQuickItem *root, const QString &name, bool shownOnly = false)
{
    if (!root || (shownOnly && !root->isVisible()))
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name, shownOnly))
            return found;
    }
    return nullptr;
}

inline QQuickItem *findShownItem(QQuickItem *root, const QString &name)
{
    return findItem(root, name, true);
}

// The view of the page shown in the main window whose root is window,
// once it is built (the first page is built after the window's first
// frame); nothing after timeout.
inline QQuickItem *shownPageView(QQuickWindow *window, int timeoutMs = 5000)
{
    const auto view = [window]() -> QQuickItem * {
        QQuickItem *page = window ? findItem(window->contentItem(), QStringLiteral("page")) : nullptr;
        return page ? page->property("item").value<QQuickItem *>() : nullptr;
    };
    if (!QTest::qWaitFor([&] { return view() != nullptr; }, timeoutMs))
        return nullptr;
    return view();
}

// A left click in the middle of item, as the window system delivers it.
inline void clickItem(QQuickWindow *window, const QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// What zbarimg (at zbarimg, a full path) reads in the image, or nothing when
// it finds no code.
inline std::optional<QString> scanQr(const QString &zbarimg, const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(path))
        return std::nullopt;
    QProcess zbar;
    zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(20000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace brimtile::test
