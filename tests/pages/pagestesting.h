#pragma once

#include <QQuickItem>
#include <QString>

namespace brimtile::test {

// The item of that name anywhere under root, delegates of repeaters and
// loaded pages included (they are child items, not child objects).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace brimtile::test
