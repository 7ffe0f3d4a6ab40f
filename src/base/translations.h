#pragma once

#include <optional>

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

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
    // The language the windows and the deck are drawn in, whatever the
    // session's: every text the app shows or answers comes from its table,
    // and numbers and dates take its forms, so that no view mixes two
    // languages. The session's language names only the built-in buttons,
    // whose labels are the user's data once made.
    static constexpr const char *kInterfaceLanguage = "pt-BR";

    // The languages that have a table folder under root, sorted.
    static QStringList availableLanguages(const QString &root);
    // The table of one language, or nothing when its folder is missing.
    // A folder whose table is missing or undecodable gives an empty table.
    static std::optional<QHash<QString, QString>> table(const QString &language, const QString &root);
    // key in the language's table (the key itself when absent from it), or
    // nothing when the language has no folder.
    static std::optional<QString> lookup(const QString &key, const QString &language, const QString &root);

    // The first of preferred that has a table, matching exactly and then by
    // the language part ("en-US" → "en", "pt-PT" → "pt-BR"); "pt-BR" when
    // none does.
    static QString bestLanguage(const QStringList &preferred, const QStringList &available);

    // key translated by the translator installed in the application (the key
    // when there is none or it has no entry for it). The same path as tr().
    static QString localized(const QString &key);
    // The locale of kInterfaceLanguage, for lists, numbers and dates set
    // inside the app's texts.
    static QLocale interfaceLocale();
};

// The app's one translator: the table of one language, installed in the
// application at start, so that tr(), qsTr() and localized() all answer from
// it. It ignores the translation context; a text without an entry shows its
// key (the Portuguese literal).
class Translator final : public QTranslator {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Translator)
public:
    // The table of language under root (empty when there is none).
    Translator(QString language, const QString &root, QObject *parent = nullptr);

    const QString &language() const { return m_language; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_table.isEmpty(); }

private:
    QString m_language;
    QHash<QString, QString> m_table;
};

} // namespace brimtile
