/*
 * Tests how a pair link becomes a QR image, from the module grid through whole-module and fitted
 * images to the provider that serves them to Qt Quick. Reading the image back with zbarimg shows
 * that it can be scanned, while pixel checks against qrModules() show that its edges are hard and
 * its squares exact. The provider is first called directly, where its render count can be read,
 * and then through a QML Image.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include "pages/pagestesting.h"
#include "qrimage.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

const QString kLink = QStringLiteral("http://mesa-da-sala.local:7272/#pair=q3Jx0-Yv_8mZkR2aLw9sTn4bHc7dEf1gUi5oPj6XlAs");

// What zbarimg reads in the image, or nothing when it finds no code.
std::optional<QString> decode(const QImage &image)
{
    return test::scanQr(QStringLiteral(BRIMTILE_ZBARIMG), image);
}

// Every pixel pure black or pure white.
bool onlyBlackAndWhite(const QImage &image)
{
    // One byte per pixel lets each row be read through its scan line. An edge blended by smoothing
    // would show up as a value between 0 and 255.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (line[x] != 0 && line[x] != 255)
                return false;
        }
    }
    return true;
}

// The image as the devices page lays it: on white, padded by 7/118 of its side.
QImage onWhite(const QImage &code)
{
    // Whole-number division rounds down: 118 gives 7 and 236 gives 14, but 177 gives 10 and not
    // 10.5.
    const int pad = code.width() * 7 / 118;
    QImage framed(code.width() + 2 * pad, code.height() + 2 * pad, QImage::Format_Grayscale8);
    framed.fill(0xff);
    for (int y = 0; y < code.height(); ++y)
        std::copy_n(code.convertToFormat(QImage::Format_Grayscale8).constScanLine(y), code.width(), framed.scanLine(y + pad) + pad);
    return framed;
}

} // namespace

TEST(QrImage, DecodesBackToTheLinkAtEveryScale)
{
    if (QStringLiteral(BRIMTILE_ZBARIMG).isEmpty())
        BRIMTILE_SKIP() << "zbarimg is not installed (scripts/deps.sh installs zbar-tools)";
    // The longest host name a local network gives (63 characters).
    const QString longest = QStringLiteral("http://%1.local:7290/#pair=%2").arg(QString(63, QLatin1Char('m')), QString(43, QLatin1Char('Z')));
    struct Case {
        const char *name;
        QString text;
        QImage image;
    };
    // The longest link has 131 characters against the 80 of kLink, so it needs more modules, and
    // at 118 pixels each of them gets less room. That makes the last case the hardest to read.
    const Case cases[] = {
        {"10 pixels per module", kLink, qrImage(kLink)},
        {"2 pixels per module", kLink, qrImage(kLink, 2)},
        {"118 pixels, between whole modules", kLink, qrImageFitted(kLink, 118)},
        {"177 pixels (118 at 1.5x)", kLink, qrImageFitted(kLink, 177)},
        {"236 pixels (118 at 2x)", kLink, qrImageFitted(kLink, 236)},
        {"longest host at 118 pixels", longest, qrImageFitted(longest, 118)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.image.isNull());
        // The replacement text cannot equal a link, so an image without a readable code fails with
        // a clear message.
        EXPECT_EQ(decode(onWhite(c.image)).value_or(QStringLiteral("(nothing decoded)")).toStdString(), c.text.toStdString());
    }
}

TEST(QrImage, ModulesAreWholePixelSquaresInsideAOneModuleQuietZone)
{
    const auto modules = qrModules(kLink);
    ASSERT_TRUE(modules.has_value());
    const QImage image = qrImage(kLink);
    const int side = (modules->width + 2 * kQrQuietModules) * kQrModulePixels;
    ASSERT_EQ(image.size(), QSize(side, side));
    EXPECT_TRUE(onlyBlackAndWhite(image));
    EXPECT_EQ(image, qrImage(kLink)) << "the same text gives the same image";
    EXPECT_NE(image, qrImage(kLink + QLatin1Char('x')));

    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Maps a pixel back to its module. With 10 pixels per module and one quiet module, x
            // from 0 to 9 gives -1, which is the quiet zone, and 10 to 19 gives module 0. The
            // inside test has to come before isDark(), so that it is not asked about modules
            // outside the code.
            const int mx = x / kQrModulePixels - kQrQuietModules;
            const int my = y / kQrModulePixels - kQrQuietModules;
            const bool inside = mx >= 0 && my >= 0 && mx < modules->width && my < modules->width;
            const bool dark = inside && modules->isDark(mx, my);
            ASSERT_EQ(gray.pixelColor(x, y).value(), dark ? 0 : 255) << x << "," << y;
        }
    }
    // The finder pattern's corner sits right after the quiet zone.
    EXPECT_TRUE(modules->isDark(0, 0));
    // The finder pattern covers modules 0 to 6 both ways, and the light separator around it
    // includes (7, 7).
    EXPECT_FALSE(modules->isDark(7, 7));
}

TEST(QrImage, FittedImagesKeepHardEdgesAtAnySize)
{
    for (const int side : {45, 118, 119, 177, 236, 250}) {
        SCOPED_TRACE(side);
        const QImage image = qrImageFitted(kLink, side);
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_TRUE(onlyBlackAndWhite(image));
        // Neither all white nor all black.
        EXPECT_EQ(image.convertToFormat(QImage::Format_Grayscale8).pixelColor(0, 0).value(), 255);
        EXPECT_EQ(image.convertToFormat(QImage::Format_Grayscale8).pixelColor(side / 2, side / 2).value() % 255, 0);
    }
    // A whole multiple is drawn as is, without stretching.
    const int perSide = qrModules(kLink)->width + 2 * kQrQuietModules;
    // Three pixels for each module of the full side, quiet zone included, so fitting has to give
    // the same image as drawing at 3.
    EXPECT_EQ(qrImageFitted(kLink, perSide * 3), qrImage(kLink, 3));
}

TEST(QrImage, RefusesWhatCannotBeDrawn)
{
    // Lower-case letters need byte mode, where the largest QR code holds 2953 characters.
    EXPECT_TRUE(qrImage(QString(5000, QLatin1Char('a'))).isNull()) << "longer than a QR code holds";
    EXPECT_TRUE(qrImage(kLink, 0).isNull());
    EXPECT_TRUE(qrImageFitted(kLink, 0).isNull());
}

TEST(QrImage, ProviderServesTheLinkOfItsIdAtTheRequestedSizeAndKeepsTheLastImage)
{
    QrImageProvider provider;
    // The id travels in an image URL, where a # would start the fragment and a / would split the
    // path.
    const QString id = qrImageId(kLink);
    EXPECT_FALSE(id.contains(QLatin1Char('#')));
    EXPECT_FALSE(id.contains(QLatin1Char('/')));
    EXPECT_EQ(qrImageText(id), kLink);

    QSize size;
    const QImage fitted = provider.requestImage(id, &size, QSize(118, 118));
    EXPECT_EQ(size, QSize(118, 118));
    EXPECT_EQ(fitted, qrImageFitted(kLink, 118));
    EXPECT_EQ(provider.requestImage(id, &size, QSize(118, 118)), fitted);
    EXPECT_EQ(provider.renderCount(), 1) << "asking again for the same code and size renders nothing";

    // An invalid size is what Qt passes when no source size is set, and it gives the natural size.
    // A size that is not square is served as a square of its shorter side.
    EXPECT_EQ(provider.requestImage(id, &size, QSize(-1, -1)), qrImage(kLink));
    EXPECT_EQ(provider.requestImage(id, &size, QSize(200, 150)).size(), QSize(150, 150));
    EXPECT_EQ(provider.renderCount(), 3);

    EXPECT_TRUE(provider.requestImage(QStringLiteral("not*base64"), &size, QSize(118, 118)).isNull());
    EXPECT_EQ(size, QSize(0, 0));
}

TEST(QrImage, QtQuickImageLoadsThePairLinkThroughTheProvider)
{
    QQmlEngine engine;
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(QString::fromLatin1(QrImageProvider::kName), new QrImageProvider);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { sourceSize.width: 118; sourceSize.height: 118; smooth: false }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();

    struct Case {
        const char *name;
        QUrl source;
        int status; // Image.Ready is 1, Image.Error is 3
    };
    const Case cases[] = {
        {"the pair link", QUrl(QStringLiteral("image://qr/") + qrImageId(kLink)), 1},
        {"an id that is no code", QUrl(QStringLiteral("image://qr/%%%")), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same Image is used again, so the second case also shows that it goes from ready to
        // error.
        image->setProperty("source", c.source);
        ASSERT_TRUE(test::waitUntil([&] { return image->property("status").toInt() != 2; })); // 2: Loading
        EXPECT_EQ(image->property("status").toInt(), c.status);
        if (c.status == 1) {
            EXPECT_EQ(image->property("implicitWidth").toReal(), 118.0);
        }
    }
}
