/*
 * Turns text into a QR image and serves it to Qt Quick. libqrencode computes the grid of modules,
 * qrImage() paints it at a whole number of pixels per module, and qrImageFitted() brings that to a
 * wanted side. The text itself travels in the image id, which QrImageProvider decodes on each
 * request it cannot answer from its kept image.
 */
#include "qrimage.h"

#include <memory>

#include <qrencode.h>

#include <QMutexLocker>

namespace brimtile {

std::optional<QrModules> qrModules(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Byte mode over the whole text: a link mixes cases, and the bytes go in
    // unchanged.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    // The encoder returns null when it fails, for instance on text that is too long. The smart
    // pointer releases the code with QRcode_free on every way out.
    if (!code || code->width <= 0)
        return std::nullopt;
    QrModules modules;
    modules.width = code->width;
    modules.dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    // Only the lowest bit of each byte is the colour; libqrencode uses the others to mark the
    // module's role.
    for (std::size_t i = 0; i < modules.dark.size(); ++i)
        modules.dark[i] = (code->data[i] & 1) != 0;
    return modules;
}

QImage qrImage(const QString &text, int modulePixels)
{
    if (modulePixels < 1)
        return {};
    const auto modules = qrModules(text);
    if (!modules)
        return {};
    // For 21 modules, 1 quiet module per side and 10 pixels each: (21 + 2) * 10 = 230 pixels.
    const int side = (modules->width + 2 * kQrQuietModules) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    // Starts all white, so the quiet zone and the light modules need no painting.
    image.fill(0xff);
    for (int y = 0; y < modules->width; ++y) {
        for (int x = 0; x < modules->width; ++x) {
            if (!modules->isDark(x, y))
                continue;
            const int left = (x + kQrQuietModules) * modulePixels;
            const int top = (y + kQrQuietModules) * modulePixels;
            for (int row = top; row < top + modulePixels; ++row)
                std::fill_n(image.scanLine(row) + left, modulePixels, uchar(0));
        }
    }
    return image;
}

QImage qrImageFitted(const QString &text, int side)
{
    if (side < 1)
        return {};
    const auto modules = qrModules(text);
    if (!modules)
        return {};
    const int perSide = modules->width + 2 * kQrQuietModules;
    // Side 100 with 21 modules: 100 / 23 gives 4 pixels, a 92 pixel image that is then stretched
    // to 100. Side 20 gives 0, raised to 1, and the 23 pixel image is scaled down.
    const QImage whole = qrImage(text, std::max(1, side / perSide));
    if (whole.isNull() || whole.width() == side)
        return whole;
    // Nearest pixel, never a blend: the modules keep hard edges.
    return whole.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString qrImageId(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> qrImageText(const QString &id)
{
    // Any character outside the base64url alphabet makes the whole id invalid instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

QrImageProvider::QrImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QMutexLocker lock(&m_mutex);
    // A null image is never served as the kept one, so an id that failed is tried again each time.
    if (id != m_lastId || requestedSize != m_lastRequest || m_last.isNull()) {
        const auto text = qrImageText(id);
        QImage image;
        if (text) {
            // 300 x 200 gives 200. When one side is missing, as in 200 x 0, the larger one counts.
            // An unset size is -1 x -1, which falls through to the default module size.
            const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                                 ? std::min(requestedSize.width(), requestedSize.height())
                                 : std::max(requestedSize.width(), requestedSize.height());
            image = side > 0 ? qrImageFitted(*text, side) : qrImage(*text);
            ++m_renders;
        }
        m_lastId = id;
        m_lastRequest = requestedSize;
        m_last = image;
    }
    if (size)
        *size = m_last.size();
    return m_last;
}

} // namespace brimtile

namespace brimtile {

int QrImageProvider::renderCount()
{
    const QMutexLocker lock(&m_mutex);
    return m_renders;
}

} // namespace brimtile
