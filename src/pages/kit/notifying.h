#pragma once

#include <utility>

#include <QObject>

namespace brimtile {

// Stores value in field and emits the object's signal, only when they
// differ: how the page models notify nothing but real changes.
template <typename Object, typename T, typename U>
void assignNotifying(Object *object, T &field, U &&value, void (Object::*changed)())
{
    if (field == value)
        return;
    field = std::forward<U>(value);
    Q_EMIT(object->*changed)();
}

} // namespace brimtile
