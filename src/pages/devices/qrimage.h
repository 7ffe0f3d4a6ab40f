#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace brimtile {

// The modules of a QR code (error correction level M) of a text's UTF-8
// bytes, without a quiet zone.
struct QrModules {
    int width = 0;           // modules per side
    std::vector<bool> dark;  // row by row, width * width

    bool isDark(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

// Encodes text; nothing when the text is too long for a QR code.
std::optional<QrModules> qrModules(const QString &text);

// White modules kept around the code on every side.
inline constexpr int kQrQuietModules = 1;
// The pixels per module of qrImage() without a size.
inline constexpr int kQrModulePixels = 10;

// The QR code of text as a black-and-white image, each module exactly
// modulePixels x modulePixels pixels, with the quiet zone. A null image when
// the text cannot be encoded or modulePixels is below 1. The same text always
// gives the same image.
QImage qrImage(const QString &text, int modulePixels = kQrModulePixels);

// The QR code of text filling a square of side pixels: drawn at the largest
// whole number of pixels per module that fits (at least 1), then stretched to
// the side with interpolation off, so that every pixel stays pure black or
// pure white. A null image when the text cannot be encoded or side < 1.
QImage qrImageFitted(const QString &text, int side);

// Serves "image://<name>/<qrImageId(text)>" as the QR code of text, at the
// requested size (the smaller side of it) or else at 10 pixels per module.
// The last image made is kept, so a view that asks again for the same code
// and size costs no new rendering.
class QrImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *kName = "qr";

    QrImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // How many images were rendered (not served from the kept one).
    int renderCount();

private:
    QMutex m_mutex; // Qt Quick may ask from its loader thread
    QString m_lastId;
    QSize m_lastRequest;
    QImage m_last;
    int m_renders = 0;
};

// The image id of text for QrImageProvider (base64url of its UTF-8 bytes,
// which no URL parser changes), and the text of an id.
QString qrImageId(const QString &text);
std::optional<QString> qrImageText(const QString &id);

} // namespace brimtile
