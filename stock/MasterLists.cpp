/*
 * Builds the SQL and the companion data for master data lists in two separate ways. The first
 * takes a base statement by table number, adds the user's selection and sort rows, and can write
 * those rows to text and read them back. The second assembles a statement from fixed criteria,
 * chosen by a tab number, and also supplies pick lists, file masks and report values for that tab.
 * Both keep typed values out of the SQL that runs: they go into werte under parameter names, while
 * column names come from constants or must pass plainColumn.
 */
#include "stock/MasterLists.h"

#include "core/base/GlobalText.h"
#include "core/db/Dialect.h"

#include <QRegularExpression>

#include <limits>
#include <stdexcept>

namespace kh {

// --- lists with stored selections ---------------------------------------------

const QList<StammdruckTabelle>& stammdruckTabellen()
{
    // The position in this list is the table number that stammdruckWahlen and basis switch on,
    // from 0 for ADRESSGRUPPEN to 12 for WAEHRUNG. Inserting or sorting entries here without
    // changing both switches would pair a title with another table's statement.
    static const QList<StammdruckTabelle> t{
        {"Adressgruppen", "ADRESSGRUPPEN", "Stammdatenlisten", "STL*.rtm"},
        {"Adress-Artikel", "ADRARTIKEL", "Adress-Artikel-Listen", "AAL*.rtm"},
        {"Ansprechpartner", "ANSPRECHPARTNER", "Ansprechpartner", "ADAP*.rtm"},
        {"Basisdaten", "KHBASIS", "Basisdatenlisten", "BAL*.rtm"},
        {"Hauptartikel", "HAUPTARTIKEL", "Hauptartikellisten", "HAL*.rtm"},
        {"Kunden", "KUNDEN", "Kundenliste", "KDL*.rtm"},
        {"Lagertabelle", "ARTIKEL", "Lagertabelle", "LAG*.rtm"},
        {"Lieferanten", "LIEFER", "Lieferantenliste", "LIL*.rtm"},
        {"Lieferanschriften", "LIEFERADRESSEN", "Lieferadressen", "ADLA*.rtm"},
        {"Pfandart", "PFANDART", "Stammdatenlisten", "STL*.rtm"},
        {"Steuerschlüssel", "STEUER", "Stammdatenlisten", "STL*.rtm"},
        {"Warengruppen", "WARENGRUPPEN", "Stammdatenlisten", "STL*.rtm"},
        {"Währungen", "WAEHRUNG", "Stammdatenlisten", "STL*.rtm"},
    };
    return t;
}

// The position of a text in the returned list is the wahl that basis expects. A table without
// variants gives an empty list, and basis ignores wahl for it.
QStringList stammdruckWahlen(int tabelle)
{
    switch (tabelle) {
    case 1: return {QStringLiteral("Kunden - Artikel"), QStringLiteral("Lieferanten - Artikel"),
                    QStringLiteral("Artikel - Kunden"), QStringLiteral("Artikel - Lieferanten")};
    case 2: return {QStringLiteral("Kunden"), QStringLiteral("Lieferanten")};
    case 4: return {QStringLiteral("Mit Bestandswerte"), QStringLiteral("ohne Bestandswerte")};
    case 6: return {QStringLiteral("Mit Hauptartikeldaten"), QStringLiteral("ohne Hauptartikeldaten")};
    default: return {};
    }
}

namespace {

// A base statement: one line that ends in a condition rows can follow, or
// two tables and the condition that joins them.
struct Basis
{
    // Empty for an unknown table number, which stammdruckStatement takes as the sign to return an
    // empty result.
    QString select;
    // Filled only when select has no WHERE of its own yet; stammdruckStatement then writes the
    // WHERE around this condition.
    QString join;
};

// For tables 1 and 2 a wahl outside the known choices falls back to the single table without a
// join, so the list still has a valid statement. The constant condition 1=1 gives a first row such
// as "AND KD_NUMMER>..." something to attach to.
Basis basis(int tabelle, int wahl)
{
    switch (tabelle) {
    case 0: return {QStringLiteral("SELECT * FROM ADRESSGRUPPEN WHERE 1=1"), {}};
    case 1:
        switch (wahl) {
        case 0: return {QStringLiteral("SELECT * FROM ADRARTIKEL, KUNDEN"), QStringLiteral("AA_ADRNR=KD_NUMMER")};
        case 1: return {QStringLiteral("SELECT * FROM ADRARTIKEL, LIEFER"), QStringLiteral("AA_ADRNR=LI_NUMMER")};
        // Both article-first choices read the same two tables; only the titles in stammdruckWahlen
        // tell them apart.
        case 2:
        case 3: return {QStringLiteral("SELECT * FROM ADRARTIKEL, HAUPTARTIKEL"), QStringLiteral("AA_HARTNR=HA_ARTIKELNUMMER")};
        default: return {QStringLiteral("SELECT * FROM ADRARTIKEL WHERE  1=1"), {}};
        }
    case 2:
        switch (wahl) {
        case 0: return {QStringLiteral("SELECT * FROM ANSPRECHPARTNER, KUNDEN"), QStringLiteral("AP_ADRNR=KD_NUMMER")};
        case 1: return {QStringLiteral("SELECT * FROM ANSPRECHPARTNER, LIEFER"), QStringLiteral("AP_ADRNR=LI_NUMMER")};
        default: return {QStringLiteral("SELECT * FROM ANSPRECHPARTNER WHERE  1=1"), {}};
        }
    case 3: return {QStringLiteral("SELECT * FROM KHBASIS  WHERE  1=1"), {}};
    case 4:
        // The LEFT JOIN keeps main articles that have no row in ARTIKEL; their stock columns come
        // back null.
        if (wahl == 0)
            return {QStringLiteral("SELECT * FROM HAUPTARTIKEL LEFT JOIN ARTIKEL ON AR_ARTIKELNUMMER=HA_ARTIKELNUMMER WHERE 1=1"), {}};
        return {QStringLiteral("SELECT * FROM HAUPTARTIKEL WHERE  1=1"), {}};
    case 5: return {QStringLiteral("SELECT * FROM KUNDEN WHERE 1=1"), {}};
    case 6:
        if (wahl == 0)
            return {QStringLiteral("SELECT * FROM ARTIKEL LEFT JOIN HAUPTARTIKEL ON HA_ARTIKELNUMMER=AR_ARTIKELNUMMER WHERE 1=1"), {}};
        return {QStringLiteral("SELECT * FROM ARTIKEL WHERE 1=1"), {}};
    case 7: return {QStringLiteral("SELECT * FROM LIEFER WHERE 1=1"), {}};
    case 8: return {QStringLiteral("SELECT * FROM LIEFERADRESSEN, KUNDEN"), QStringLiteral("LA_KDNR=KD_NUMMER")};
    case 9: return {QStringLiteral("SELECT * FROM PFANDART WHERE 1=1"), {}};
    case 10: return {QStringLiteral("SELECT * FROM STEUER WHERE  1=1"), {}};
    case 11: return {QStringLiteral("SELECT * FROM WARENGRUPPEN WHERE 1=1"), {}};
    case 12: return {QStringLiteral("SELECT * FROM WAEHRUNG WHERE  1=1"), {}};
    default: return {};
    }
}

// A column name cannot be bound as a parameter and goes into the SQL as text, so it is limited to
// letters, digits and underscore. An empty name and one qualified with a dot are refused too.
bool plainColumn(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

// LIKE with regard to case on both engines: SQLite's LIKE ignores case, its
// GLOB does not, so the pattern is carried over to GLOB there.
QString globPattern(const QString& like)
{
    // The pattern "A_b%" becomes "A?b*", while a typed "5*" becomes "5[*]", because a character in
    // brackets stands for itself in GLOB.
    QString out;
    for (const QChar c : like) {
        switch (c.unicode()) {
        case u'%': out += u'*'; break;
        case u'_': out += u'?'; break;
        case u'*': out += QStringLiteral("[*]"); break;
        case u'?': out += QStringLiteral("[?]"); break;
        case u'[': out += QStringLiteral("[[]"); break;
        default: out += c;
        }
    }
    return out;
}

// The backslash must be doubled before the semicolon is escaped, otherwise the backslash added for
// the semicolon would be doubled as well. The value a;b\c is stored as a\;b\\c, and parts turns it
// back.
QString escaped(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u';', QStringLiteral("\\;"));
    return value;
}

// The ";"-separated parts of a stored line; "\" takes the next character as
// it is.
QStringList parts(const QString& line)
{
    if (!line.contains(u'\\'))
        return line.split(u';');
    // Starting with one empty part gives out.last() something to append to and makes the result
    // match a plain split, where a line without a semicolon is one part. A lone backslash at the
    // very end has nothing to escape and is kept.
    QStringList out{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size())
            out.last() += line[++i];
        else if (c == u';')
            out << QString();
        else
            out.last() += c;
    }
    return out;
}

// Accepts both line endings, since the stored text is written with CR LF but may arrive with LF
// alone. Empty lines are dropped, so a trailing line break adds no empty row.
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split(u'\n')) {
        QString line = l;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace

// Doubles each quote inside the value, so O'Neil becomes 'O''Neil'. In this code the result is
// used only for the displayed lines; the SQL that runs binds its values.
QString sqlLiteral(const QString& value)
{
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// Two versions grow side by side: out.zeilen shows the values as literals for reading, and run
// holds the same lines with parameters. Any line added to one needs its counterpart in the other.
// Only run becomes out.sql.
StammdruckSQL stammdruckStatement(int tabelle, int wahl, const QList<SelektZeile>& zeilen,
                                  const QList<SortZeile>& sortierung, db::Engine engine)
{
    StammdruckSQL out;
    const Basis b = basis(tabelle, wahl);
    if (b.select.isEmpty())
        return out;
    QStringList run;
    out.zeilen << b.select;
    run << b.select;
    if (!b.join.isEmpty()) {
        // The join stays whatever the rows say: they go inside brackets of their own.
        const QString w = QStringLiteral("WHERE ") + b.join + QStringLiteral(" AND (1=1");
        // With an "oder" row the result reads WHERE AA_ADRNR=KD_NUMMER AND (1=1 OR ...). Without
        // the bracket the OR would bind more loosely than the join and pair unrelated rows of the
        // two tables.
        out.zeilen << w;
        run << w;
    }
    // Stops with the index of the offending row and the reason. out.sql is still empty at this
    // point because it is set only at the very end, while out.zeilen keeps the lines built so far.
    const auto refuse = [&](int row, const QString& why) {
        out.abgelehnt = row;
        out.grund = why;
        return out;
    };
    QList<int> offen;   // rows with an opening bracket not closed yet
    static const QStringList ops{QStringLiteral("0"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                                 QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>"), QStringLiteral("><"),
                                 QStringLiteral("A%"), QStringLiteral("%A"), QStringLiteral("%")};
    for (int i = 0; i < zeilen.size(); ++i) {
        const SelektZeile& z = zeilen[i];
        // A row that is switched off is skipped, but i still counts it, so the refused index and
        // the parameter numbers refer to positions in the caller's list.
        if (!z.g)
            continue;
        const QString logik = z.logik.trimmed();
        if (logik == u")" || logik == u"(") {
            // The stack holds only brackets opened by rows, not the one opened for the join. A
            // surplus ")" is therefore refused even in a joined statement, where it would
            // otherwise close the join's bracket early.
            if (logik == u"(")
                offen << i;
            else if (offen.isEmpty())
                return refuse(i, QStringLiteral("Klammer ohne öffnende Klammer"));
            else
                offen.removeLast();
            out.zeilen << logik;
            run << logik;
            continue;
        }
        const QString feld = z.feld.trimmed();
        // Only the first two characters count, so an entry may carry text after the operator. "=
        // x" is cut to "= " and the second trim leaves "=".
        const QString op = z.op.trimmed().left(2).trimmed();
        if (!plainColumn(feld))
            return refuse(i, QStringLiteral("ungültiger Spaltenname"));
        // The operator is written into the SQL as text, so it must be one of the fixed list.
        if (!ops.contains(op))
            return refuse(i, QStringLiteral("ungültiger Operator"));
        QString prefix;
        if (logik == u"und") prefix = QStringLiteral("AND ");
        else if (logik == u"oder") prefix = QStringLiteral("OR ");
        else if (logik == u"und (") prefix = QStringLiteral("AND (");
        else if (logik == u"oder (") prefix = QStringLiteral("OR (");
        // A combined entry such as "und (" opens a bracket in the same way as a row holding only
        // "(", and a later row has to close it.
        if (prefix.endsWith(u'('))
            offen << i;
        const QString von = z.vonWert.trimmed(), bis = z.bisWert.trimmed();
        // Names carry the row index to stay unique: row 3 gets :W3A and :W3B. The keys in
        // out.werte leave out the colon, hence the mid(1) further down.
        const QString p1 = QStringLiteral(":W%1A").arg(i), p2 = QStringLiteral(":W%1B").arg(i);
        QString shown, bound;
        // The test for null takes no value, so whatever stands in the two value fields is ignored
        // and nothing is bound.
        if (op == u"0") {
            shown = bound = prefix + feld + QStringLiteral(" IS NULL");
        } else if (op == u"><") {
            shown = prefix + feld + QStringLiteral(" BETWEEN ") + sqlLiteral(von) + QStringLiteral(" AND ") + sqlLiteral(bis);
            bound = prefix + feld + QStringLiteral(" BETWEEN ") + p1 + QStringLiteral(" AND ") + p2;
            out.werte.insert(p1.mid(1), von);
            out.werte.insert(p2.mid(1), bis);
        } else if (op.contains(u'%')) {
            // For the value "Mat" the operators A%, %A and % give "Mat%", "%Mat" and "%Mat%". A %
            // or _ typed inside the value stays a wildcard.
            const QString pattern = op == u"A%" ? von + u'%' : op == u"%A" ? u'%' + von : u'%' + von + u'%';
            shown = prefix + feld + QStringLiteral(" LIKE ") + sqlLiteral(pattern);
            // On SQLite the two versions differ on purpose of case: the displayed line still says
            // LIKE with the original pattern, while the executed one uses GLOB with the converted
            // pattern.
            if (engine == db::Engine::SQLite) {
                bound = prefix + feld + QStringLiteral(" GLOB ") + p1;
                out.werte.insert(p1.mid(1), globPattern(pattern));
            } else {
                bound = prefix + feld + QStringLiteral(" LIKE ") + p1;
                out.werte.insert(p1.mid(1), pattern);
            }
        } else {
            shown = prefix + feld + op + sqlLiteral(von);
            bound = prefix + feld + op + p1;
            out.werte.insert(p1.mid(1), von);
        }
        out.zeilen << shown;
        run << bound;
    }
    // The first entry is the outermost bracket still open, and its row is the one reported. This
    // check comes before the join's own closing bracket is added.
    if (!offen.isEmpty())
        return refuse(offen.first(), QStringLiteral("Klammer wird nicht geschlossen"));
    if (!b.join.isEmpty()) {
        out.zeilen << QStringLiteral(")");
        run << QStringLiteral(")");
    }
    if (!sortierung.isEmpty()) {
        QStringList order{QStringLiteral("ORDER BY")};
        for (int i = 0; i < sortierung.size(); ++i) {
            const QString col = sortierung[i].sortierung.trimmed();
            // A sort row that is no column ends the order where it stands.
            if (!plainColumn(col))
                break;
            QString line = col + (sortierung[i].art.trimmed() == u"absteigend" ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
            order << line;
        }
        // Size 1 means that no valid column was found, and a bare ORDER BY would be a syntax
        // error. The comma loop skips the keyword at 0 and the last column: with two columns only
        // order[1] gets one.
        if (order.size() > 1) {
            for (int i = 1; i < order.size() - 1; ++i)
                order[i] += u',';
            out.zeilen << order;
            run << order;
        }
    }
    out.sql = run.join(u'\n');
    return out;
}

// Writes six parts a row in the order that selektionAusText reads them. Rows that are switched off
// are stored too, with F as the last part, so they survive a round trip. The texts are trimmed, so
// blanks at their ends do not.
QString selektionText(const QList<SelektZeile>& zeilen)
{
    QStringList out;
    for (const SelektZeile& z : zeilen)
        out << QStringList{escaped(z.logik.trimmed()), escaped(z.feld.trimmed()), escaped(z.op.trimmed()),
                           escaped(z.vonWert.trimmed()), escaped(z.bisWert.trimmed()),
                           z.g ? QStringLiteral("T") : QStringLiteral("F")}
                   .join(u';');
    return out.join(QStringLiteral("\r\n"));
}

// Two parts a row, column and direction, escaped in the same way and read back by
// sortierungAusText.
QString sortierungText(const QList<SortZeile>& zeilen)
{
    QStringList out;
    for (const SortZeile& z : zeilen)
        out << escaped(z.sortierung.trimmed()) + u';' + escaped(z.art.trimmed());
    return out.join(QStringLiteral("\r\n"));
}

// A short line does not fail, since value() gives an empty text for a missing part. Anything but
// "T" in the sixth place leaves the row switched off. Nothing is validated here;
// stammdruckStatement checks columns and operators when it builds the SQL.
QList<SelektZeile> selektionAusText(const QString& text)
{
    QList<SelektZeile> out;
    for (const QString& line : lines(text)) {
        const QStringList p = parts(line);
        SelektZeile z;
        z.logik = p.value(0);
        z.feld = p.value(1);
        z.op = p.value(2);
        z.vonWert = p.value(3);
        z.bisWert = p.value(4);
        z.g = p.value(5) == u"T";
        out << z;
    }
    return out;
}

QList<SortZeile> sortierungAusText(const QString& text)
{
    QList<SortZeile> out;
    for (const QString& line : lines(text)) {
        const QStringList p = parts(line);
        out << SortZeile{p.value(0), p.value(1)};
    }
    return out;
}

// --- lists by fixed criteria -----------------------------------------------------

namespace {

// Stands in for an empty upper end of a text range.
const QString zzz = QString(26, u'Z');

// Blank text gives the default leer, while text such as "12a" throws std::invalid_argument. The
// exception passes through stammdatenStatement, so its callers must be ready for it.
qint64 ganzzahl(const QString& text, qint64 leer)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return leer;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(t).toStdString());
    return v;
}

// No upper end: the largest value the column holds (numbers are INTEGER,
// groups SHORT), so the engine never sees a value out of the column's range.
constexpr qint64 ohneEnde = std::numeric_limits<qint32>::max();
constexpr qint64 ohneEndeGruppe = std::numeric_limits<qint16>::max();

// The names of the parameters in the order they appear.
QStringList paramNames(const QStringList& zeilen)
{
    static const QRegularExpression re(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList out;
    for (const QString& l : zeilen)
        for (auto it = re.globalMatch(l); it.hasNext();)
            out << it.next().captured(1);
    return out;
}

// The values must follow the order in which the :names appear in s.zeilen, so this runs after
// those lines are added. Moving a condition in the text without moving its value binds the wrong
// one. Surplus names are left unbound here, and surplus values are ignored.
void bindByPosition(StammdatenSQL& s, const QVariantList& values)
{
    const QStringList names = paramNames(s.zeilen);
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        s.werte.insert(names[i], values[i]);
}

// A range that filters only when one of its fields is filled.
void wennGefuellt(StammdatenSQL& s, const QString& column, const QString& von, const QString& bis, const QString& name)
{
    if (von.trimmed().isEmpty() && bis.trimmed().isEmpty())
        return;
    // With the name EG this adds "Between :VonEG and :BisEG". If only the upper field is filled,
    // the lower end is an empty text; if only the lower one is filled, the upper end is zzz. The
    // leading "and" needs a condition before it.
    s.zeilen << QStringLiteral("and") << column + QStringLiteral(" Between :Von") + name + QStringLiteral(" and :Bis") + name;
    s.werte.insert(QStringLiteral("Von") + name, von.trimmed());
    s.werte.insert(QStringLiteral("Bis") + name, bis.trimmed().isEmpty() ? zzz : bis.trimmed());
}

// The parameter name is fixed, so a statement can hold this filter only once. Blank code adds no
// line at all.
void selektion(StammdatenSQL& s, const QString& column, const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    s.zeilen << QStringLiteral("and") << column + QStringLiteral(" LIKE :Selekt");
    s.werte.insert(QStringLiteral("Selekt"), GetLikeString(code));
}

// An index outside the list or an empty column name gives no ORDER BY, so an unset sort choice
// leaves the rows in the engine's order.
QString orderBy(const QStringList& columns, int index)
{
    if (index < 0 || index >= columns.size() || columns[index].isEmpty())
        return {};
    return QStringLiteral("ORDER BY ") + columns[index];
}

} // namespace

StammdatenSQL stammdatenStatement(const StammdatenKriterien& k)
{
    StammdatenSQL s;
    auto& z = s.zeilen;
    // Address lists: the number range, the address group range and the search names.
    const auto adressen = [&](const QString& p) {
        // Starts without "and", so the lines before it must end in WHERE or "and". The three
        // ranges bring six parameters, which adressWerte fills in the same order.
        z << p + QStringLiteral("_NUMMER Between :VonNr and :BisNr") << QStringLiteral("and")
          << p + QStringLiteral("_ADRGR Between :VonAg and :BisAdr") << QStringLiteral("and")
          << p + QStringLiteral("_SUCHNAME Between :VonSuch and :BisSuch");
    };
    const auto adressWerte = [&] {
        // Blank number fields give 0 to 2147483647 and blank group fields 0 to 32767, so an empty
        // form selects the whole range.
        bindByPosition(s, {ganzzahl(k.vonNr, 0), ganzzahl(k.bisNr, ohneEnde), ganzzahl(k.vonGruppe, 0),
                           ganzzahl(k.bisGruppe, ohneEndeGruppe), k.vonSuch.trimmed(),
                           k.bisSuch.trimmed().isEmpty() ? zzz : k.bisSuch.trimmed()});
    };
    // Held back until after the switch, because optional filters are still appended to the WHERE
    // part after the ranges.
    QString order;
    switch (k.tab) {
    case 0:
    case 1: {
        const QString p = k.tab == 0 ? QStringLiteral("KD") : QStringLiteral("LI");
        z << (k.tab == 0 ? QStringLiteral("SELECT * FROM KUNDEN") : QStringLiteral("SELECT * FROM LIEFER")) << QStringLiteral("WHERE");
        adressen(p);
        adressWerte();
        wennGefuellt(s, p + QStringLiteral("_LAENDERSCHLUESSEL"), k.vonEG, k.bisEG, QStringLiteral("EG"));
        selektion(s, p + QStringLiteral("_SELEKT"), k.selektion);
        order = orderBy({p + QStringLiteral("_NUMMER"), p + QStringLiteral("_NAME1"), p + QStringLiteral("_ADRGR"),
                         p + QStringLiteral("_SUCHNAME"), p + QStringLiteral("_LAENDERSCHLUESSEL")},
                        k.sortierung);
        break;
    }
    case 2:
        // The stock variant joins ARTIKEL, so a main article without a row there drops out. Its
        // AR_BESTAND condition further down relies on the alias A and must stay tied to the same
        // flag.
        if (k.nurBestand)
            z << QStringLiteral("SELECT H.*, A.AR_BESTAND FROM HAUPTARTIKEL H, ARTIKEL A") << QStringLiteral("WHERE")
              << QStringLiteral("H.HA_ARTIKELNUMMER = A.AR_ARTIKELNUMMER") << QStringLiteral("and");
        else
            z << QStringLiteral("SELECT * FROM HAUPTARTIKEL H") << QStringLiteral("WHERE");
        z << QStringLiteral("H.HA_ARTIKELNUMMER Between :VonNr and :BisNr") << QStringLiteral("and")
          << QStringLiteral("H.HA_WGR Between :VonAdg and :BisAdg");
        // Article numbers are bound as text here, unlike the address numbers, so letters are
        // accepted and ganzzahl is not used for them.
        bindByPosition(s, {k.vonNr.trimmed(), k.bisNr.trimmed().isEmpty() ? zzz : k.bisNr.trimmed(),
                           ganzzahl(k.vonGruppe, 0), ganzzahl(k.bisGruppe, ohneEndeGruppe)});
        if (k.ohneGesperrte)
            z << QStringLiteral("and") << QStringLiteral("H.HA_SPERRE = FALSE");
        if (k.nurBestand)
            z << QStringLiteral("and") << QStringLiteral("A.AR_BESTAND > 0");
        wennGefuellt(s, QStringLiteral("H.HA_VERSLAND"), k.vonVersand, k.bisVersand, QStringLiteral("Versand"));
        wennGefuellt(s, QStringLiteral("H.HA_ULAND"), k.vonUrsprung, k.bisUrsprung, QStringLiteral("Ursprung"));
        wennGefuellt(s, QStringLiteral("H.HA_MARKENNAME"), k.vonMarke, k.bisMarke, QStringLiteral("Marke"));
        selektion(s, QStringLiteral("H.HA_SELEKT"), k.selektion);
        order = orderBy({QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("HA_WGR"),
                         QStringLiteral("HA_SUCHNAME"), QStringLiteral("HA_VERSLAND"), QStringLiteral("HA_ULAND"),
                         QStringLiteral("HA_MARKENNAME")},
                        k.sortierung);
        break;
    case 3: {
        // Choices: 0 "Kunden-Artikel", 1 "Artikel-Kunden", 2 "Lieferanten-Artikel", 3 "Artikel-Lieferanten".
        const bool kunden = k.wahl == 0 || k.wahl == 1;
        // The numbering differs from stammdruckWahlen: here 1 is articles by customer, there it is
        // suppliers by article list. A choice must not be passed from one to the other.
        const bool gewaehlt = k.wahl >= 0 && k.wahl <= 3;
        z << QStringLiteral("SELECT * FROM ADRARTIKEL, HAUPTARTIKEL");
        if (gewaehlt)
            z << (kunden ? QStringLiteral(", KUNDEN") : QStringLiteral(", LIEFER"));
        z << QStringLiteral("WHERE") << QStringLiteral("AA_HARTNR=HA_ARTIKELNUMMER") << QStringLiteral("AND");
        if (gewaehlt)
            z << (kunden ? QStringLiteral("AA_ADRNR=KD_NUMMER") : QStringLiteral("AA_ADRNR=LI_NUMMER"));
        z << QStringLiteral("and") << QStringLiteral("AA_HARTNR Between :VonNr and :BisNr") << QStringLiteral("and")
          << QStringLiteral("AA_ADRNR Between :VonAdr and :BisAdr");
        // The fields change roles on this tab: the group fields hold article numbers and fill
        // :VonNr and :BisNr, while the number fields hold the address and fill :VonAdr and
        // :BisAdr.
        bindByPosition(s, {k.vonGruppe.trimmed(), k.bisGruppe.trimmed().isEmpty() ? zzz : k.bisGruppe.trimmed(),
                           ganzzahl(k.vonNr, 0), ganzzahl(k.bisNr, ohneEnde)});
        // The order follows the choice, and k.sortierung is not used: 0 sorts by KD_NUMMER, 2 by
        // LI_NUMMER, 1 and 3 by AA_HARTNR.
        if (gewaehlt)
            order = QStringLiteral("ORDER BY ") + (k.wahl == 0 ? QStringLiteral("KD_NUMMER")
                                                   : k.wahl == 2 ? QStringLiteral("LI_NUMMER")
                                                                 : QStringLiteral("AA_HARTNR"));
        break;
    }
    case 4: {
        static const char* const tables[] = {"PFANDART", "STEUER", "WAEHRUNG", "ADRESSGRUPPEN", "WARENGRUPPEN", "GRUENERPUNKT",
                                             "PARAMETER"};
        // Runs parallel to tables, so both need the same order and length. The empty pair for
        // PARAMETER makes orderBy return nothing.
        static const char* const sorts[][2] = {{"PF_NUMMER", "PF_BEZEICHNUNG"}, {"SS_NR", "SS_BEZ"}, {"WA_NR", "WA_BEZEICHNUNG"},
                                               {"AG_NR", "AG_BEZ"}, {"WG_NR", "WG_BEZ"}, {"GP_MATNR", "GP_MATBEZ"}, {"", ""}};
        // Leaving here keeps s.zeilen empty, so the caller gets no statement for an unknown
        // choice. The bound must grow with the two arrays.
        if (k.wahl < 0 || k.wahl > 6)
            break;
        z << QStringLiteral("SELECT * FROM ") + QLatin1String(tables[k.wahl]);
        order = orderBy({QLatin1String(sorts[k.wahl][0]), QLatin1String(sorts[k.wahl][1])}, k.sortierung);
        break;
    }
    case 5:
        z << QStringLiteral("SELECT * FROM KHBASIS") << QStringLiteral("WHERE KH_ART = :Art");
        s.werte.insert(QStringLiteral("Art"), k.basisArt);
        order = orderBy({QStringLiteral("KH_IND1"), QStringLiteral("KH_A1")}, k.sortierung);
        break;
    case 6:
        z << QStringLiteral("SELECT * FROM LIEFERADRESSEN, KUNDEN") << QStringLiteral("WHERE") << QStringLiteral("LA_KDNR=KD_NUMMER")
          << QStringLiteral("and");
        // The ranges apply to the customer who owns the delivery address, not to columns of
        // LIEFERADRESSEN.
        adressen(QStringLiteral("KD"));
        adressWerte();
        selektion(s, QStringLiteral("KD_SELEKT"), k.selektion);
        order = orderBy({QStringLiteral("KD_NUMMER"), QStringLiteral("KD_NAME1")}, k.sortierung);
        break;
    case 7: {
        if (k.wahl != 0 && k.wahl != 1)
            break;
        const QString p = k.wahl == 0 ? QStringLiteral("KD") : QStringLiteral("LI");
        z << (k.wahl == 0 ? QStringLiteral("SELECT * FROM ANSPRECHPARTNER, KUNDEN") : QStringLiteral("SELECT * FROM ANSPRECHPARTNER, LIEFER"))
          << QStringLiteral("WHERE") << p + QStringLiteral("_NUMMER = AP_ADRNR") << QStringLiteral("and");
        adressen(p);
        adressWerte();
        selektion(s, p + QStringLiteral("_SELEKT"), k.selektion);
        order = orderBy({p + QStringLiteral("_NUMMER"), p + QStringLiteral("_NAME1"), p + QStringLiteral("_ADRGR")}, k.sortierung);
        break;
    }
    default: break;
    }
    // An empty statement must stay empty, so the order is added only when there are lines before
    // it.
    if (!order.isEmpty() && !z.isEmpty())
        z << order;
    return s;
}

QString stammdatenPickliste(int tab, const QString& feld, int wahl)
{
    const auto adresse = [&](bool kunden) { return kunden ? QStringLiteral("Kunden") : QStringLiteral("Liefer"); };
    // These fields use the same list on every tab, so they are settled before tab is looked at.
    if (feld == u"EG" || feld == u"Versand" || feld == u"Ursprung")
        return QStringLiteral("EGS");
    if (feld == u"Marke")
        return {};
    switch (tab) {
    case 0:
    case 1:
    case 6:
        if (feld == u"Gruppe")
            return QStringLiteral("ADGR");
        // Tabs 0 and 6 both select by customer; only tab 1 selects by supplier.
        return adresse(tab != 1);
    case 2: return feld == u"Nr" ? QStringLiteral("Artikel") : feld == u"Gruppe" ? QStringLiteral("WGR") : QString();
    case 3:
        // "Hauptartikel" is the group field of this tab; the address follows the choice.
        if (feld == u"Gruppe")
            return QStringLiteral("Artikel");
        if (wahl < 0 || wahl > 3)
            return {};
        return adresse(wahl < 2);
    case 7:
        if (feld == u"Gruppe")
            return QStringLiteral("ADGR");
        if (wahl != 0 && wahl != 1)
            return {};
        return adresse(wahl == 0);
    default: return {};
    }
}

std::pair<QString, QString> stammdatenMaske(int tab)
{
    static const char* const m[][2] = {{"KDL*.rtm", "Kundenlisten"},
                                       {"LIL*.rtm", "Lieferantenlisten"},
                                       {"HAL*.rtm", "Hauptartikellisten"},
                                       {"AAL*.rtm", "Adress-Artikel-Listen"},
                                       {"STL*.rtm", "Stammdatenlisten"},
                                       {"BAL*.rtm", "Basisdatenlisten"},
                                       {"ADLA*.rtm", "Lieferadressen"},
                                       {"ADAP*.rtm", "Ansprechpartner"}};
    // The bound matches the eight rows above; any other tab gives a pair of empty texts.
    if (tab < 0 || tab > 7)
        return {};
    return {QString::fromUtf8(m[tab][0]), QString::fromUtf8(m[tab][1])};
}

// Returns names and values as two lists matched by position, so an entry must be added to both.
// The values are the typed texts, without the defaults that the statement puts in for blank
// fields. Tabs 4 and 5 give two empty lists.
std::pair<QVariantList, QVariantList> stammdatenWerte(const StammdatenKriterien& k)
{
    switch (k.tab) {
    case 0:
    case 1:
        return {{"VonAdresse", "BisAdresse", "VonAdrgr", "BisAdrgr", "VonSuchnamen", "BisSuchnamen", "Selektion"},
                {k.vonNr, k.bisNr, k.vonGruppe, k.bisGruppe, k.vonSuch, k.bisSuch, k.selektion}};
    case 2:
    case 3:
        // The names are shared by both tabs, but the content differs: on tab 3 VonWGR carries an
        // article number and VonAdresse an address number, while on tab 2 VonAdresse carries the
        // article number.
        return {{"VonAdresse", "BisAdresse", "VonWGR", "BisWGR", "Selektion"}, {k.vonNr, k.bisNr, k.vonGruppe, k.bisGruppe, k.selektion}};
    case 6:
    case 7:
        // The group names are spelled VonAdrGr and BisAdrGr here but VonAdrgr and BisAdrgr for
        // tabs 0 and 1, which matters to a reader that compares names by case.
        return {{"VonAdresse", "BisAdresse", "VonAdrGr", "BisAdrGr", "VonSuchnamen", "BisSuchnamen", "Selektion"},
                {k.vonNr, k.bisNr, k.vonGruppe, k.bisGruppe, k.vonSuch, k.bisSuch, k.selektion}};
    default: return {};
    }
}

} // namespace kh
