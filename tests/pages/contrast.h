#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRect>

namespace brimtile::test {

// Relative luminance of an opaque sRGB colour, as the accessibility
// guidelines define it.
inline double luminance(const QColor &colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// The contrast ratio of two colours, 1 to 21, whichever is lighter.
inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text as drawn: the surface behind it (the colour most pixels of the
// area have) and its ink (the pixel farthest in contrast from that
// surface: the core of a glyph's stem, where anti-aliasing does not reach).
struct Drawn {
    QColor surface;
    QColor ink;
    double ratio() const { return contrast(surface, ink); }
};

// The scene rectangle of item in image pixels, clipped to the image.
inline QRect pixelRect(const QImage &image, const QQuickItem *item, qreal inset = 0)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                             .adjusted(inset, inset, -inset, -inset);
    const qreal ratio = image.devicePixelRatio();
    const QRectF pixels(scene.topLeft() * ratio, scene.size() * ratio);
    return pixels.toAlignedRect().intersected(image.rect());
}

inline QColor mostCommon(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

inline Drawn drawnText(const QImage &image, const QRect &area)
{
    Drawn drawn{mostCommon(image, area), QColor()};
    drawn.ink = drawn.surface;
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xff000000u);
            const double ratio = contrast(pixel, drawn.surface);
            if (ratio > best) {
                best = ratio;
                drawn.ink = pixel;
            }
        }
    }
    return drawn;
}

// The number of pixels of area whose contrast with surface is least or more.
inline int pixelsReading(const QImage &image, const QRect &area, const QColor &surface, double least)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (contrast(QColor::fromRgb(image.pixel(x, y) | 0xff000000u), surface) >= least)
                ++count;
        }
    }
    return count;
}

inline Drawn drawnText(const QImage &image, const QQuickItem *item)
{
    return drawnText(image, pixelRect(image, item));
}

// How far above the window a surface of the dark scheme may be drawn: the
// kit's floating surfaces and button faces are a step above it; a light box
// (the stock look) is ten times more.
constexpr double kDarkStep = 1.6;

// Expects the text (or icon) of item, as drawn in shot, to read at least at
// least against what it is drawn on.
inline void expectReads(const QImage &shot, const QQuickItem *item, double least, const std::string &what)
{
    ASSERT_NE(item, nullptr) << what;
    const Drawn drawn = drawnText(shot, pixelRect(shot, item, 2));
    EXPECT_GE(drawn.ratio(), least) << what << ": " << qPrintable(drawn.ink.name()) << " on "
                                    << qPrintable(drawn.surface.name());
}

// Expects item's surface, as drawn in shot, to be no lighter than a step
// above window, the window's own colour.
inline void expectDarkSurface(const QImage &shot, const QQuickItem *item, const QColor &window, const std::string &what)
{
    ASSERT_NE(item, nullptr) << what;
    const QColor surface = mostCommon(shot, pixelRect(shot, item, 3));
    EXPECT_TRUE(luminance(surface) <= luminance(window) || contrast(surface, window) <= kDarkStep)
        << what << " is " << qPrintable(surface.name()) << " over a window of " << qPrintable(window.name());
}

} // namespace brimtile::test
