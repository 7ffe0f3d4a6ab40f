#pragma once

#include <QObject>

namespace brimtile {

// The desktop's light or dark preference for the look of apps' windows, as
// the desktop tells it. Until the desktop has answered, or is known not to,
// the preference is None and isSettled() is false; afterwards changes come
// with preferenceChanged(). A backend reads the desktop; the fake is told.
class ColorScheme : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorScheme)
public:
    enum class Preference {
        None, // no preference, or no desktop that tells one
        Dark,
        Light,
    };

    explicit ColorScheme(QObject *parent = nullptr);
    ~ColorScheme() override;

    Preference preference() const { return m_preference; }
    // Whether the first answer came (or none will): a window made now draws
    // in the scheme the desktop wants.
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    void preferenceChanged();
    // Once, when the first answer came or none will.
    void settled();

protected:
    // Stores preference, telling of a change, and settles.
    void setPreference(Preference preference);
    // Settles without changing the preference.
    void settle();

private:
    Preference m_preference = Preference::None;
    bool m_settled = false;
};

} // namespace brimtile
