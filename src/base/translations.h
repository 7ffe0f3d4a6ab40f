#pragma once

#include <optional>

#include <QHash>
#include <QLocale>
#include <QMap>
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
    // whose labels are the user's data once made. The app's translator is
    // made in it; everything else takes the translator's language.
    static constexpr const char *kInterfaceLanguage = "pt-BR";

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

// Every table under one resource folder, read from disk once, when this is
// made, and kept for its life: a lookup never reads a file. The app entry
// owns the one instance, makes its translator from it and lends it to what
// names things in the session's language.
class TranslationTables final {
public:
    explicit TranslationTables(const QString &root);

    // The languages that have a table folder, sorted.
    QStringList languages() const { return m_tables.keys(); }
    // The table of one language, or null when its folder is missing. A
    // folder whose table is missing or undecodable gives an empty table.
    const QHash<QString, QString> *table(const QString &language) const;
    // key in the language's table (the key itself when absent from it), or
    // nothing when the language has no folder.
    std::optional<QString> lookup(const QString &key, const QString &language) const;

private:
    QMap<QString, QHash<QString, QString>> m_tables;
};

// The app's one translator: the table of one language, installed in the
// application at start, so that tr(), qsTr() and localized() all answer from
// it. It ignores the translation context; a text without an entry shows its
// key (the Portuguese literal).
class Translator final : public QTranslator {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Translator)
public:
    // The table of language among tables (empty when there is none).
    Translator(QString language, const TranslationTables &tables, QObject *parent = nullptr);

    const QString &language() const { return m_language; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_table.isEmpty(); }

private:
    QString m_language;
    QHash<QString, QString> m_table;
};

} // namespace brimtile
