#include "platform/linux/xcbsystemtray.h"

#include <cstdlib>
#include <string>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <X11/Xlib.h>

// Xlib's macros that clash with Qt's names.
#undef None
#undef Bool
#undef Status

namespace brimtile {

Q_DECLARE_LOGGING_CATEGORY(lcTray)

namespace {

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

constexpr quint32 kNoWindow = 0;

} // namespace

struct XcbSystemTray::X {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_window_t root = 0;
    int screen = 0;
    xcb_atom_t selection = 0; // _NET_SYSTEM_TRAY_S<screen>
    xcb_atom_t manager = 0;   // MANAGER
    xcb_atom_t colors = 0;    // _NET_SYSTEM_TRAY_COLORS
    xcb_window_t owner = kNoWindow;
};

XcbSystemTray::XcbSystemTray(const QByteArray &display, QObject *parent)
    : SystemTray(parent)
    , m_x(std::make_unique<X>())
{
    // (Connected here, on the main thread: to the server Qt's own platform
    // already talks to from this thread, and with the authority file the
    // environment names, which is read on the main thread only.)
    m_x->connection.reset(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &m_x->screen));
    xcb_connection_t *c = m_x->connection.get();
    if (xcb_connection_has_error(c)) {
        qCWarning(lcTray) << "could not reach the X display to follow its system tray";
        setState({false, false, std::nullopt});
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < m_x->screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        setState({false, false, std::nullopt});
        return;
    }
    m_x->root = screens.data->root;
    // A tray that takes the selection tells every client on the root window
    // (StructureNotify).
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_x->root, XCB_CW_EVENT_MASK, &rootEvents);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(m_x->screen);
    const auto intern = [&](const std::string &name, xcb_atom_t X::*atom, bool last) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(name.size()), name.data());
        expect(cookie.sequence, [this, atom, last](void *reply, bool failed) {
            if (failed)
                return lost();
            m_x.get()->*atom = static_cast<xcb_intern_atom_reply_t *>(reply)->atom;
            // The answers come in order: with the last, all are known.
            if (last)
                askOwner();
        });
    };
    intern(selection, &X::selection, false);
    intern("MANAGER", &X::manager, false);
    intern("_NET_SYSTEM_TRAY_COLORS", &X::colors, true);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbSystemTray::readX);
    xcb_flush(c);
}

XcbSystemTray::~XcbSystemTray() = default;

void XcbSystemTray::expect(unsigned int sequence, Answered answered)
{
    m_pending.push_back({sequence, std::move(answered)});
}

void XcbSystemTray::askOwner()
{
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(m_x->connection.get(), m_x->selection);
    expect(cookie.sequence, [this, round = ++m_ownerRound](void *reply, bool failed) {
        if (failed)
            return lost();
        if (round == m_ownerRound)
            followOwner(static_cast<xcb_get_selection_owner_reply_t *>(reply)->owner);
    });
}

void XcbSystemTray::followOwner(quint32 window)
{
    ++m_ownerRound;
    m_x->owner = window;
    if (window == kNoWindow) {
        if (isAsking())
            qCInfo(lcTray) << "no X11 system tray on the display";
        setState({false, false, std::nullopt});
        return;
    }
    // Told when the tray's window goes and when its colours change. (A
    // window already gone answers with an error, read as the tray going.)
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_x->connection.get(), window, XCB_CW_EVENT_MASK, &events);
    readColors();
}

void XcbSystemTray::readColors()
{
    // Normal, error, warning and success colours, red, green and blue each,
    // 16 bits a channel; only the normal one is used.
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(m_x->connection.get(), 0, m_x->owner, m_x->colors, XCB_ATOM_CARDINAL, 0, 12);
    expect(cookie.sequence, [this, round = m_ownerRound](void *reply, bool failed) {
        if (round != m_ownerRound)
            return;
        if (failed)
            return ownerGone();
        auto *property = static_cast<xcb_get_property_reply_t *>(reply);
        std::optional<quint32> foreground;
        if (property->format == 32 && xcb_get_property_value_length(property) >= int(3 * sizeof(uint32_t))) {
            const auto *rgb = static_cast<const uint32_t *>(xcb_get_property_value(property));
            foreground = 0xff000000u | ((rgb[0] >> 8 & 0xff) << 16) | ((rgb[1] >> 8 & 0xff) << 8) | (rgb[2] >> 8 & 0xff);
        }
        if (!isPresent())
            qCInfo(lcTray) << "an X11 system tray is on the display";
        setState({false, true, foreground});
    });
}

void XcbSystemTray::ownerGone()
{
    qCInfo(lcTray) << "the X11 system tray left the display";
    ++m_ownerRound;
    m_x->owner = kNoWindow;
    setState({false, false, std::nullopt});
    // Another tray may hold the selection already.
    askOwner();
}

void XcbSystemTray::lost()
{
    qCWarning(lcTray) << "the connection to the X display that the system tray is followed on closed";
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_pending.clear();
    ++m_ownerRound;
    setState({false, false, std::nullopt});
}

void XcbSystemTray::readX()
{
    xcb_connection_t *c = m_x->connection.get();
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        switch (event->response_type & 0x7f) {
        case 0: {
            // An error of a request whose answer nobody waits for: the one
            // that watched a tray window that was gone already.
            const auto *error = reinterpret_cast<xcb_generic_error_t *>(event);
            if (error->error_code == XCB_WINDOW && error->resource_id == m_x->owner && m_x->owner != kNoWindow)
                ownerGone();
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == m_x->manager && message->format == 32 && m_x->selection != 0
                && message->data.data32[1] == m_x->selection && message->data.data32[2] != m_x->owner)
                followOwner(message->data.data32[2]);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (m_x->owner != kNoWindow && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == m_x->owner)
                ownerGone();
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (m_x->owner != kNoWindow && change->window == m_x->owner && change->atom == m_x->colors)
                readColors();
            break;
        }
        default:
            break;
        }
    }
    // Answers in the order asked; an answer may ask more, whose answer may
    // already be read.
    for (bool progress = true; progress && !m_pending.empty();) {
        progress = false;
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(c, m_pending.front().sequence, &reply, &error)) {
            const Answered answered = std::move(m_pending.front().answered);
            m_pending.erase(m_pending.begin());
            answered(reply, reply == nullptr);
            std::free(reply);
            std::free(error);
            progress = true;
        }
    }
    if (xcb_connection_has_error(c))
        return lost();
    xcb_flush(c);
}

std::unique_ptr<SystemTray> makeSystemTray()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return makeAbsentSystemTray();
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QByteArray display = x11 && x11->display() ? QByteArray(XDisplayString(x11->display())) : QByteArray();
    return std::make_unique<XcbSystemTray>(display);
}

} // namespace brimtile
