#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include <QQuickImageProvider>
#include <QString>

class QSvgRenderer;

namespace brimtile {

// Draws the icon catalogue's SVGs in any colour for QML, as
// "image://icon/<name>?color=<rrggbb or aarrggbb>" at the requested size.
// Only names made of letters, digits, "_" and "-" are looked up; any other
// name, a missing file or an unreadable one gives a transparent image, so
// the space stays empty. Each file is read and parsed once per name; a name
// that fails is tried again on the next request.
class IconImageProvider final : public QQuickImageProvider {
public:
    // folder: where "<name>.svg" files are, or nothing.
    explicit IconImageProvider(std::optional<QString> folder);
    ~IconImageProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Whether name may be looked up at all.
    static bool isIconName(const QString &name);
    // The parsed icon of name, from the cache or read now; null when it
    // cannot be loaded.
    QSvgRenderer *renderer(const QString &name);
    // How many files were read and parsed successfully so far.
    int loads() const { return m_loads; }

private:
    std::optional<QString> m_folder;
    std::unordered_map<QString, std::unique_ptr<QSvgRenderer>> m_cache;
    int m_loads = 0;
};

} // namespace brimtile
