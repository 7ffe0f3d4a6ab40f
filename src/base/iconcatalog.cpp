/*
 * Lists the icon names found as SVG files in a folder and translates an older set of icon names
 * into the names used now. The constructor reads the folder once through namesIn() and keeps the
 * result both as a sorted list and as a set; files added later are not noticed by this object. The
 * alias table stands apart from that: it is static, built on first use, and alias() does not check
 * its answer against a folder.
 */
#include "base/iconcatalog.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "base/resources.h"

namespace brimtile {

// m_listed is set only when the folder could be read. A readable folder without icons sets it too,
// with an empty list, so that case stays distinct from a folder that is absent or unreadable.
IconCatalog::IconCatalog(std::optional<QString> folder)
    : m_folder(std::move(folder))
{
    if (auto names = namesIn(m_folder)) {
        m_listed = true;
        // The set is built from m_names and not from *names, which no longer holds the list after
        // the move.
        m_names = std::move(*names);
        m_set = QSet<QString>(m_names.cbegin(), m_names.cend());
    }
}

// Without the web folder the catalog gets no folder at all. The icons folder below it is not
// checked here: when it is missing, namesIn() returns nothing and the catalog stays unlisted in
// the same way.
IconCatalog IconCatalog::bundled()
{
    const QString web = resourcePath(QStringLiteral("web"));
    if (!QFileInfo(web).isDir())
        return IconCatalog(std::nullopt);
    return IconCatalog(web + QStringLiteral("/icons/material"));
}

// Returns nothing when there is no folder to read and an empty list when the folder holds no
// icons; the constructor relies on that difference.
std::optional<QStringList> IconCatalog::namesIn(const std::optional<QString> &folder)
{
    if (!folder)
        return std::nullopt;
    QDir dir(*folder);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Hidden files are included, so an icon whose name starts with a dot is listed as well.
    // Sorting is left out here because the names are sorted below, without their suffix.
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    QStringList names;
    names.reserve(entries.size());
    for (const QString &entry : entries) {
        // The comparison is case-sensitive: "bolt.svg" becomes "bolt" by dropping its last 4
        // characters, while "bolt.SVG" is skipped.
        if (entry.endsWith(QLatin1String(".svg")))
            names.append(entry.chopped(4));
    }
    // QString's own order compares character codes and not the locale, so the list comes out the
    // same on every system: "Z" sorts before "a", and "music_note" before "mail" never happens.
    std::sort(names.begin(), names.end());
    return names;
}

// The table is built by the first call and kept until the program ends, so the returned reference
// stays good. C++ makes the initialization of a local static run once, even when several threads
// arrive together.
const QHash<QString, QString> &IconCatalog::aliases()
{
    static const QHash<QString, QString> table = [] {
        // Each pair is an old name and its present one. Several old names may share a target, but
        // an old name should appear once, as a later insert replaces an earlier one. Translate a
        // name only once: "plug" gives "power", and looking that up again would give
        // "power_settings_new". Pairs with equal sides, such as "coffee", matter too: without them
        // alias() would report the name as unknown.
        static constexpr std::pair<const char *, const char *> kPairs[] = {
            {"lightning", "bolt"},
            {"calculator", "calculate"},
            {"notepad", "sticky_note_2"},
            {"note", "sticky_note_2"},
            {"note-pencil", "edit_note"},
            {"music-note", "music_note"},
            {"music-notes", "queue_music"},
            {"playlist", "queue_music"},
            {"youtube-logo", "smart_display"},
            {"twitch-logo", "live_tv"},
            {"instagram-logo", "photo_camera"},
            {"github-logo", "code"},
            {"coffee", "coffee"},
            {"app-window", "web_asset"},
            {"globe", "public"},
            {"browser", "public"},
            {"link", "link"},
            {"clipboard-text", "content_paste"},
            {"clipboard", "content_paste"},
            {"copy", "content_copy"},
            {"broadcast", "webhook"},
            {"file", "description"},
            {"file-text", "article"},
            {"folder", "folder"},
            {"keyboard", "keyboard"},
            {"command", "keyboard_command_key"},
            {"monitor", "monitor"},
            {"desktop", "desktop_mac"},
            {"desktop-tower", "desktop_windows"},
            {"laptop", "laptop_mac"},
            {"device-mobile", "smartphone"},
            {"device-tablet", "tablet_mac"},
            {"devices", "devices"},
            {"play", "play_arrow"},
            {"pause", "pause"},
            {"play-pause", "play_circle"},
            {"skip-back", "skip_previous"},
            {"skip-forward", "skip_next"},
            {"speaker-high", "volume_up"},
            {"speaker-low", "volume_down"},
            {"speaker-slash", "volume_off"},
            {"microphone", "mic"},
            {"microphone-slash", "mic_off"},
            {"record", "fiber_manual_record"},
            {"video-camera", "videocam"},
            {"video", "videocam"},
            {"webcam", "videocam"},
            {"camera", "photo_camera"},
            {"image", "image"},
            {"moon", "bedtime"},
            {"sun", "wb_sunny"},
            {"power", "power_settings_new"},
            {"plug", "power"},
            {"plugs", "link_off"},
            {"arrow-clockwise", "restart_alt"},
            {"arrows-clockwise", "sync"},
            {"gear", "settings"},
            {"sliders", "tune"},
            {"sliders-horizontal", "tune"},
            {"trash", "delete"},
            {"pencil-simple", "edit"},
            {"magnifying-glass", "search"},
            {"question", "help"},
            {"warning", "warning"},
            {"bell", "notifications"},
            {"check", "check"},
            {"plus", "add"},
            {"minus", "remove"},
            {"x", "close"},
            {"star", "star"},
            {"heart", "favorite"},
            {"house", "home"},
            {"house-line", "home"},
            {"door", "door_front"},
            {"lightbulb", "lightbulb"},
            {"lamp", "light"},
            {"lock", "lock"},
            {"key", "key"},
            {"shield", "shield"},
            {"user", "person"},
            {"users", "group"},
            {"person", "person"},
            {"chat", "chat"},
            {"chat-circle-text", "chat"},
            {"envelope", "mail"},
            {"envelope-simple", "mail"},
            {"at", "alternate_email"},
            {"phone", "phone"},
            {"calendar", "calendar_today"},
            {"calendar-dots", "calendar_month"},
            {"clock", "schedule"},
            {"alarm", "alarm"},
            {"timer", "timer"},
            {"hourglass-medium", "hourglass_bottom"},
            {"brain", "psychology"},
            {"terminal", "terminal"},
            {"terminal-window", "terminal"},
            {"code", "code"},
            {"gauge", "speed"},
            {"pulse", "monitor_heart"},
            {"cpu", "memory"},
            {"memory", "sd_card"},
            {"hard-drives", "storage"},
            {"graphics-card", "developer_board"},
            {"wifi-high", "wifi"},
            {"arrows-down-up", "swap_vert"},
            {"battery-full", "battery_full"},
            {"battery-high", "battery_5_bar"},
            {"battery-medium", "battery_3_bar"},
            {"battery-low", "battery_1_bar"},
            {"battery-empty", "battery_0_bar"},
            {"battery-charging", "battery_charging_full"},
            {"percent", "percent"},
            {"scales", "balance"},
            {"squares-four", "grid_view"},
            {"hand-tap", "touch_app"},
            {"game-controller", "sports_esports"},
            {"joystick", "sports_esports"},
            {"rocket-launch", "rocket_launch"},
            {"fire", "local_fire_department"},
            {"flame", "local_fire_department"},
            {"drop", "water_drop"},
            {"cloud", "cloud"},
            {"cloud-rain", "thunderstorm"},
            {"leaf", "spa"},
            {"plant", "local_florist"},
            {"flower", "local_florist"},
            {"dog", "pets"},
            {"cat", "pets"},
            {"gift", "card_giftcard"},
            {"confetti", "celebration"},
            {"balloon", "celebration"},
            {"pizza", "local_pizza"},
            {"fork-knife", "restaurant"},
            {"wine", "wine_bar"},
            {"martini", "local_bar"},
            {"popcorn", "theaters"},
            {"book", "menu_book"},
            {"student", "school"},
            {"car", "directions_car"},
            {"airplane", "flight"},
            {"map-pin", "place"},
            {"compass", "explore"},
            {"money", "payments"},
            {"wallet", "account_balance_wallet"},
            {"shopping-cart", "shopping_cart"},
            {"storefront", "storefront"},
            {"briefcase", "work"},
            {"palette", "palette"},
            {"wrench", "build"},
            {"hammer", "construction"},
            {"toolbox", "handyman"},
            {"pill", "medication"},
            {"receipt-x", "receipt_long"},
            {"rows", "table_rows"},
            {"columns", "view_column"},
        };
        QHash<QString, QString> t;
        // Room for all pairs at once, so the hash does not have to grow while it is filled.
        t.reserve(static_cast<qsizetype>(std::size(kPairs)));
        for (const auto &[from, to] : kPairs)
            t.insert(QString::fromLatin1(from), QString::fromLatin1(to));
        return t;
    }();
    return table;
}

// Makes a single, case-sensitive lookup: "gear" gives "settings", while "Gear" or a name that is
// not in the left column gives nothing. A caller that needs the icon to exist has to check the
// result itself.
std::optional<QString> IconCatalog::alias(const QString &oldName)
{
    const auto &t = aliases();
    const auto it = t.constFind(oldName);
    if (it == t.cend())
        return std::nullopt;
    return *it;
}

} // namespace brimtile
