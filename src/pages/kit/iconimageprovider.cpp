/*
 * Turns an icon id into a tinted bitmap: requestImage() splits the id into name and colour, gets
 * the parsed SVG from renderer(), draws it and recolours the result. renderer() checks the name
 * with isIconName() before it builds a path, then keeps successful parses in a cache it owns, so
 * the pointers it returns live as long as the provider.
 */
#include "iconimageprovider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace brimtile {

namespace {

constexpr int kDefaultSide = 48;
constexpr qint64 kMaxIconBytes = 256 * 1024;

} // namespace

IconImageProvider::IconImageProvider(std::optional<QString> folder)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_folder(std::move(folder))
{
}

IconImageProvider::~IconImageProvider() = default;

bool IconImageProvider::isIconName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // With no dot or slash allowed, the name can't lead out of the folder.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                        || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QSvgRenderer *IconImageProvider::renderer(const QString &name)
{
    if (!isIconName(name) || !m_folder)
        return nullptr;
    if (const auto found = m_cache.find(name); found != m_cache.end())
        return found->second.get();
    QFile file(*m_folder + QLatin1Char('/') + name + QLatin1String(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // One byte past the limit is enough to tell a file that is too large from one of exactly 256
    // KiB.
    const QByteArray bytes = file.read(kMaxIconBytes + 1);
    if (bytes.size() > kMaxIconBytes)
        return nullptr;
    auto parsed = std::make_unique<QSvgRenderer>(bytes);
    if (!parsed->isValid())
        return nullptr;
    ++m_loads;
    return m_cache.emplace(name, std::move(parsed)).first->second.get();
}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    const QString name = query < 0 ? id : id.left(query);
    QColor tint(Qt::black);
    if (query >= 0) {
        const QString value = QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
        // Eight digits are read alpha first, so 80ff0000 is half-transparent red; a value that
        // doesn't parse leaves the tint black.
        const QColor asked(value.startsWith(QLatin1Char('#')) ? value : QLatin1Char('#') + value);
        if (asked.isValid())
            tint = asked;
    }
    const QSize side(requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide,
                     requestedSize.height() > 0 ? requestedSize.height() : kDefaultSide);
    if (size)
        *size = side;
    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer *icon = renderer(name);
    if (!icon)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    icon->render(&painter, QRectF(QPointF(0, 0), side));
    // Keeps the icon's alpha and replaces its colours, so a multicoloured SVG comes out in one
    // tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

} // namespace brimtile
