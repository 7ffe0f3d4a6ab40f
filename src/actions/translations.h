#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

namespace brimtile {

// The translation tables of the app's built-in texts: one per language, in
// the resource folder "<language>.lproj", file "Localizable.json", a JSON
// object mapping each Portuguese text to its translation. A text missing
// from a table stands for itself.
class Translations final {
public:
    Translations() = delete;

    static constexpr const char *kTableFileName = "Localizable.json";
    static constexpr const char *kDevelopmentLanguage = "pt-BR";

    // The languages that have a table folder under root, sorted.
    static QStringList availableLanguages(const QString &root);
    // The table of one language, or nothing when its folder is missing.
    // A folder whose table is missing or undecodable gives an empty table.
    // Tables are read once per (root, language) and then kept.
    static std::optional<QHash<QString, QString>> table(const QString &language, const QString &root);
    // key in the language's table (the key itself when absent from it), or
    // nothing when the language has no folder.
    static std::optional<QString> lookup(const QString &key, const QString &language, const QString &root);

    // The first of preferred that has a table, matching exactly and then by
    // the language part ("en-US" → "en", "pt-PT" → "pt-BR"); "pt-BR" when
    // none does.
    static QString bestLanguage(const QStringList &preferred, const QStringList &available);

    // The app's language: bestLanguage() of the user's interface languages
    // among the bundled tables, taken once on first use.
    static QString appLanguage();
    // key translated into the app's language (the key when there is none).
    static QString localized(const QString &key);
};

} // namespace brimtile
