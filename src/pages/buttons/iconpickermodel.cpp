/*
 * Filters the icon catalogue's names by a search in English or Portuguese and offers them as a
 * flat list in which one name can be selected. The search text goes through normalizedQuery,
 * keywordFor then picks at most one keyword, and matches keeps the names that contain the query or
 * a term of that keyword. setQuery swaps the list inside a model reset, while setGlyph leaves the
 * list alone and only reports the rows whose selection changed. Row count, data and caption all
 * come from m_shown, so it may change only between the two reset calls.
 */
#include "iconpickermodel.h"

#include <algorithm>

#include <QCoreApplication>

namespace brimtile {

namespace {

// QChar::isSpace is true for these characters too, so they are singled out here for the trimming
// to stop at them.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isTrimmedSpace(QChar c)
{
    return c.isSpace() && !isLineBreak(c);
}

} // namespace

// m_shown is filled from the member m_catalog, as the parameter has already been moved from. This
// needs m_catalog to stay declared before m_shown in the class.
IconPickerModel::IconPickerModel(IconCatalog catalog, QString glyph, QObject *parent)
    : QAbstractListModel(parent)
    , m_catalog(std::move(catalog))
    , m_glyph(std::move(glyph))
    , m_shown(m_catalog.names())
{
}

void IconPickerModel::setQuery(const QString &query)
{
    // The raw texts are compared, not the normalized ones, so going from "casa" to "Casa" still
    // resets the list, though it finds the same names.
    if (query == m_query)
        return;
    m_query = query;
    // Taken before the list is replaced. The caption shares countChanged, and two searches that
    // find equally many names need no new caption.
    const int before = count();
    beginResetModel();
    m_shown = matches(m_query, m_catalog.names());
    endResetModel();
    Q_EMIT queryChanged();
    if (count() != before)
        Q_EMIT countChanged();
}

void IconPickerModel::setGlyph(const QString &glyph)
{
    if (glyph == m_glyph)
        return;
    // This row must be looked up before m_glyph is overwritten. Either position is -1 when the
    // current search hides that name.
    const qsizetype was = m_shown.indexOf(m_glyph);
    m_glyph = glyph;
    const qsizetype now = m_shown.indexOf(m_glyph);
    // If the old glyph is at row 3 and the new one is filtered out, the pair is 3 and -1, and only
    // row 3 is reported.
    for (qsizetype row : {was, now}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {SelectedRole});
    }
    Q_EMIT glyphChanged();
}

QString IconPickerModel::caption() const
{
    // The count is put in by hand after the translation, so every translated text has to keep the
    // "%lld" mark.
    return tr("%lld ícones · nomes em inglês, como music, games ou home")
        .replace(QLatin1String("%lld"), QString::number(count()));
}

int IconPickerModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an item used as parent has no rows below it.
    return parent.isValid() ? 0 : count();
}

QVariant IconPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QString &name = m_shown.at(index.row());
    switch (role) {
    case NameRole: return name;
    case SelectedRole: return name == m_glyph;
    default: return {};
    }
}

QHash<int, QByteArray> IconPickerModel::roleNames() const
{
    return {{NameRole, "name"}, {SelectedRole, "selected"}};
}

QString IconPickerModel::normalizedQuery(const QString &search)
{
    // Both ends move inwards and stop at the first character that is not trimmed; a text of spaces
    // alone ends with from equal to to and gives an empty query. "  Ao Vivo " becomes "ao_vivo",
    // which is how the keyword table spells it.
    qsizetype from = 0;
    qsizetype to = search.size();
    while (from < to && isTrimmedSpace(search.at(from)))
        ++from;
    while (to > from && isTrimmedSpace(search.at(to - 1)))
        --to;
    // Form D splits an accented letter into its base and its marks: "ç" becomes "c" and a
    // combining cedilla, and the loop below drops the cedilla.
    const QString decomposed = search.mid(from, to - from).toLower().normalized(QString::NormalizationForm_D);
    QString query;
    query.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Only the plain space turns into "_", one for one, to match the way icon names join their
        // words.
        query += c == QLatin1Char(' ') ? QLatin1Char('_') : c;
    }
    // Composes again what Form D took apart without leaving a non-spacing mark, such as Hangul
    // syllables.
    return query.normalized(QString::NormalizationForm_C);
}

const std::map<QString, QStringList> &IconPickerModel::keywords()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<QString, QStringList> table = [] {
        struct Row {
            const char16_t *keyword;
            std::initializer_list<const char16_t *> terms;
        };
        // Keywords must be written as normalizedQuery leaves a text: lower case, no accents, "_"
        // for a space. With an accent in it, a keyword could never equal a query. Terms are looked
        // for anywhere inside an icon name, so "mic" finds "mic_off" as well.
        const Row rows[] = {
            {u"musica", {u"music", u"audio", u"album"}},
            {u"jogo", {u"games", u"sports_esports", u"videogame", u"casino"}},
            {u"luz", {u"lightbulb", u"light", u"highlight"}},
            {u"lampada", {u"lightbulb", u"light"}},
            {u"casa", {u"home", u"house", u"cottage"}},
            {u"porta", {u"door", u"meeting_room"}},
            {u"camera", {u"camera", u"videocam"}},
            {u"microfone", {u"mic"}},
            {u"som", {u"volume", u"speaker", u"music", u"graphic_eq"}},
            {u"volume", {u"volume"}},
            {u"mudo", {u"volume_off", u"mic_off"}},
            {u"gravar", {u"fiber_manual_record", u"radio_button_checked", u"videocam"}},
            {u"ao_vivo", {u"live", u"sensors", u"podcasts", u"cast"}},
            {u"live", {u"live", u"sensors", u"podcasts", u"cast"}},
            {u"tela", {u"monitor", u"desktop", u"tv", u"screen"}},
            {u"computador", {u"computer", u"desktop", u"laptop"}},
            {u"celular", {u"smartphone", u"phone_iphone"}},
            {u"pasta", {u"folder"}},
            {u"arquivo", {u"description", u"file", u"article"}},
            {u"documento", {u"description", u"article", u"note"}},
            {u"nota", {u"note"}},
            {u"texto", {u"text", u"article", u"content_paste"}},
            {u"copiar", {u"content_copy", u"content_paste"}},
            {u"link", {u"link", u"public", u"language"}},
            {u"site", {u"public", u"language", u"web"}},
            {u"internet", {u"public", u"language", u"wifi"}},
            {u"email", {u"mail", u"email", u"alternate_email"}},
            {u"mensagem", {u"chat", u"message", u"forum", u"mail"}},
            {u"chat", {u"chat", u"forum"}},
            {u"telefone", {u"phone", u"call"}},
            {u"calendario", {u"calendar", u"event"}},
            {u"relogio", {u"schedule", u"timer", u"alarm", u"watch"}},
            {u"tempo", {u"timer", u"schedule", u"hourglass", u"cloud", u"sunny"}},
            {u"cafe", {u"coffee", u"local_cafe"}},
            {u"comida", {u"restaurant", u"lunch", u"local_pizza", u"fastfood"}},
            {u"coracao", {u"favorite"}},
            {u"estrela", {u"star"}},
            {u"fogo", {u"fire", u"whatshot"}},
            {u"raio", {u"bolt", u"flash"}},
            {u"chuva", {u"thunderstorm", u"water_drop", u"umbrella"}},
            {u"sol", {u"sunny", u"light_mode"}},
            {u"lua", {u"dark_mode", u"bedtime", u"nightlight"}},
            {u"dinheiro", {u"payments", u"money", u"wallet", u"savings"}},
            {u"carrinho", {u"shopping_cart"}},
            {u"loja", {u"store", u"shopping"}},
            {u"trabalho", {u"work", u"business"}},
            {u"codigo", {u"code", u"terminal", u"data_object"}},
            {u"terminal", {u"terminal"}},
            {u"config", {u"settings", u"tune"}},
            {u"ajuste", {u"settings", u"tune"}},
            {u"engrenagem", {u"settings"}},
            {u"lixo", {u"delete"}},
            {u"cadeado", {u"lock"}},
            {u"chave", {u"key"}},
            {u"seguranca", {u"shield", u"security", u"lock"}},
            {u"usuario", {u"person", u"account"}},
            {u"pessoa", {u"person", u"face"}},
            {u"grupo", {u"group", u"people"}},
            {u"foto", {u"photo", u"image", u"camera"}},
            {u"imagem", {u"image", u"photo"}},
            {u"video", {u"videocam", u"movie", u"video", u"smart_display"}},
            {u"filme", {u"movie", u"theaters"}},
            {u"livro", {u"book"}},
            {u"escola", {u"school"}},
            {u"carro", {u"car"}},
            {u"aviao", {u"flight", u"airplane"}},
            {u"mapa", {u"map", u"explore"}},
            {u"local", {u"place", u"location"}},
            {u"bateria", {u"battery"}},
            {u"energia", {u"bolt", u"power", u"electric"}},
            {u"desligar", {u"power_settings_new", u"power_off"}},
            {u"play", {u"play"}},
            {u"pausa", {u"pause"}},
            {u"proxima", {u"skip_next"}},
            {u"anterior", {u"skip_previous"}},
            {u"seta", {u"arrow"}},
            {u"mais", {u"add"}},
            {u"menos", {u"remove"}},
            {u"check", {u"check"}},
            {u"aviso", {u"warning", u"notifications", u"error"}},
            {u"sino", {u"notifications"}},
            {u"notificacao", {u"notifications"}},
            {u"pincel", {u"brush", u"palette"}},
            {u"cor", {u"palette", u"color"}},
            {u"planta", {u"florist", u"yard", u"grass", u"park", u"spa"}},
            {u"cachorro", {u"pets"}},
            {u"gato", {u"pets"}},
            {u"bebida", {u"bar", u"drink", u"liquor"}},
            {u"presente", {u"card_giftcard", u"redeem"}},
            {u"festa", {u"celebration", u"cake"}},
            {u"ferramenta", {u"build", u"construction", u"handyman"}},
            {u"youtube", {u"smart_display"}},
            {u"twitch", {u"live_tv"}},
            {u"instagram", {u"photo_camera"}},
        };
        std::map<QString, QStringList> built;
        for (const Row &row : rows) {
            QStringList terms;
            for (const char16_t *term : row.terms)
                terms << QString::fromUtf16(term);
            // emplace keeps the first row of a repeated keyword and ignores the terms of a later
            // one.
            built.emplace(QString::fromUtf16(row.keyword), terms);
        }
        return built;
    }();
    return table;
}

std::optional<QString> IconPickerModel::keywordFor(const QString &query)
{
    // Every keyword starts with an empty text, so without this check the first one in the map,
    // "ajuste", would be chosen.
    if (query.isEmpty())
        return std::nullopt;
    const auto &table = keywords();
    // An equal keyword sorts before its longer forms, so this finds what the scan below would,
    // without walking the map.
    if (table.count(query))
        return query;
    // The map is in alphabetical order.
    for (const auto &[keyword, terms] : table) {
        // Order decides between several candidates: "com" gives "comida", as it sorts before
        // "computador", and "comp" is needed to reach the latter.
        if (keyword.startsWith(query))
            return keyword;
    }
    // Reached by queries longer than a keyword, such as plurals: "notas" gives "nota".
    // "coracaozinho" starts with both "cor" and "coracao", and the longer one wins.
    std::optional<QString> longest;
    for (const auto &[keyword, terms] : table) {
        if (query.startsWith(keyword) && (!longest || keyword.size() > longest->size()))
            longest = keyword;
    }
    return longest;
}

QStringList IconPickerModel::matches(const QString &search, const QStringList &names)
{
    const QString query = normalizedQuery(search);
    // A search of spaces alone also ends here and shows the whole catalogue.
    if (query.isEmpty())
        return names;
    // The query itself stays a term, so English names are found with or without a keyword.
    // "musica" looks for "musica", "music", "audio" and "album".
    QStringList terms{query};
    if (const auto keyword = keywordFor(query))
        terms += keywords().at(*keyword);
    QStringList found;
    // Walking the names rather than the terms keeps the catalogue's order and adds a name once,
    // however many terms it contains.
    for (const QString &name : names) {
        if (std::any_of(terms.cbegin(), terms.cend(), [&](const QString &term) { return name.contains(term); }))
            found << name;
    }
    return found;
}

} // namespace brimtile
