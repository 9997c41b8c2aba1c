/*
 * Turns harvest and sales rows of the database into two fixed-width text files. Each run sets and
 * opens its query, converts every row into texts in a memory table, and lets a text table bound to
 * that memory table write the file, adding up the record count and totals on the way. The field
 * lists define the memory tables, so their names must agree with those used when copying. Dates,
 * list, variant and output directory have to be set on the module before a run. Producer numbers
 * are translated either by an INI list or by a built-in table.
 */
#include "exchange/khams/rules/TDMAMS.h"

#include "core/app/ErrorTags.h"
#include "core/base/IniFile.h"
#include "core/db/Field.h"

#include <QDir>
#include <QLocale>

#include <stdexcept>

namespace kh::khams {

using kh::db::Field;
using kh::db::FieldType;

// Names, widths and order of the harvest columns. The constructor adds them to MD_Ernte in this
// order, so moving an entry or changing a width changes the layout of the file.
const std::vector<AmsFeld>& ernteFelder()
{
    static const std::vector<AmsFeld> f = {
        {"Buchungsdatum", 6},     {"AnbauerNummer", 4},      {"Lieferungsnummer", 20}, {"MengeKolli", 9},
        {"SockelHalle", 5},       {"SchlagCode", 10},        {"ArtikelNummer", 20},    {"VariantenCode", 10},
        {"AV_Beschreibung1", 50}, {"AV_Beschreibung2", 50},  {"KulturCode", 10},       {"Kalibrierungsfaktor", 7},
        {"SockelErnte", 5},       {"Sockel1", 5},            {"Sockel2", 5},           {"SockelVernichtung", 5},
        {"ErnteMaschine", 10},    {"HallenFirma", 10},       {"ErnteAbfahrer", 10},    {"PfandCode", 3},
        {"Pfandbeschreibung", 30}, {"PfandPreis", 6},        {"QualitaetsStufe", 2},   {"Abfahrername", 30},
        {"VkProvision", 5},       {"Zusatz", 8},             {"KZ", 1},                {"StckKg", 8},
    };
    return f;
}

// The same for the sales file. Aus_Betrag, Entsorgung and Rueckverguetung are 12 wide, which the
// copying code relies on when it cuts amounts to 12 characters.
const std::vector<AmsFeld>& verkaufFelder()
{
    static const std::vector<AmsFeld> f = {
        {"Buchungsdatum", 6},    {"ArtikelNummer", 20},    {"VariantenCode", 10},    {"Warengruppe", 10},
        {"Verpackungspreis", 5}, {"Entsorgung", 12},       {"Rueckverguetung", 12},  {"KolliProPalette", 6},
        {"MengeKolli", 11},      {"Aus_Betrag", 12},       {"AV_Beschreibung1", 50}, {"AV_Beschreibung2", 50},
        {"QualitaetsStufe", 2},  {"KulturCode", 10},       {"Erzeuger", 5},          {"Belegnummer", 10},
        {"KZ", 1},
    };
    return f;
}

ErzeugerSwitch ErzeugerSwitch::load(const QString& path)
{
    // An empty path and an unreadable file both give an empty list, not an error. Callers then
    // still follow the rules for a list, in which every number counts as not entered.
    ErzeugerSwitch sw;
    if (path.isEmpty())
        return sw;
    try {
        const IniFile ini(path);
        for (const QString& key : ini.keys(QStringLiteral("ERZEUGER")))
            sw.m_map.insert(key, ini.readString(QStringLiteral("ERZEUGER"), key).trimmed());
    } catch (const std::exception&) {
        // an unreadable file counts as no entry
    }
    return sw;
}

namespace {

// Used only when no list is passed; a list replaces this table completely, even for numbers that
// the list does not contain.
const QMap<QString, QString>& festeTabelle()
{
    static const QMap<QString, QString> t = {
        {"77050", "7100"}, {"77040", "7120"}, {"77030", "7130"},
        {"76800", "8001"}, {"78031", "8031"}, {"80100", "8010"},
    };
    return t;
}

} // namespace

// Characters a to b of the text, counted from 1 and both included; a must be at least 1.
// Characters 2 to 5 of "77050" are "7050". A range that runs past the end gives what is there, one
// that starts behind it gives an empty text.
QString zeichen(const QString& text, int a, int b)
{
    if (b < a || a > text.size())
        return {};
    return text.mid(a - 1, b - a + 1);
}

// With a list, its entry counts, and a number without one (or with an empty one) falls back to
// characters 2 to 5. Without a list the built-in table comes first: "77050" gives "7100", while
// "12345" is not in it and gives "2345".
QString anbauerNummer(const QString& nummer, const ErzeugerSwitch* sw)
{
    if (sw) {
        const QString neu = sw->neueNummer(nummer);
        return neu.isEmpty() ? zeichen(nummer, 2, 5) : neu;
    }
    return festeTabelle().value(nummer, zeichen(nummer, 2, 5));
}

// Same lookup as anbauerNummer, but without a list the result gets a leading blank: "77050" gives
// " 7100", which fills the five characters of the Erzeuger column. With a list no blank is added.
QString erzeugerNummer(const QString& nummer, const ErzeugerSwitch* sw)
{
    if (sw) {
        const QString neu = sw->neueNummer(nummer);
        return neu.isEmpty() ? zeichen(nummer, 2, 5) : neu;
    }
    return QLatin1Char(' ') + festeTabelle().value(nummer, zeichen(nummer, 2, 5));
}

QString artikelNummer(const QString& hauptartikel) { return zeichen(hauptartikel, 1, 4); }

// Takes characters 6 to 13 and skips the fifth: "1234-567" gives "567". An article of five
// characters or fewer has no such part and gives "0".
QString variantenCode(const QString& hauptartikel)
{
    const QString v = zeichen(hauptartikel, 6, 13);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

QString pfandCode(const QString& pfandNr)
{
    // Only these three exact texts are merged into "6"; any other value, an empty one too, passes
    // unchanged.
    if (pfandNr == QLatin1String("60") || pfandNr == QLatin1String("61") || pfandNr == QLatin1String("62"))
        return QStringLiteral("6");
    return pfandNr;
}

// Writes the fewest digits that still read back as the same number, without an exponent and with a
// decimal comma: 2.50 gives "2,5" and 3.0 gives "3".
QString allgemein(double value)
{
    QString s = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {

// Formats from the scaled integer, so no binary rounding gets in. Negative decimals drop trailing
// zeros, otherwise that many places are kept, at most four: -12.5 gives "-12,5" with -1 and
// "-12,5000" with 4.
QString festKomma(Currency value, int decimals)
{
    const qint64 raw = value.raw();
    // Adding 1 before the negation keeps the smallest 64-bit value from overflowing, as its
    // positive counterpart does not fit into qint64.
    const quint64 a = raw < 0 ? quint64(-(raw + 1)) + 1 : quint64(raw);
    QString s = QString::number(a / Currency::Scale);
    // The remainder needs its leading zeros: 0.05 leaves 500, which must become "0500" and not
    // "500".
    QString frac = QString::number(a % Currency::Scale).rightJustified(4, QLatin1Char('0'));
    if (decimals < 0) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    } else {
        // Cuts and does not round: 1.9999 with two places gives "1,99". A caller that wants
        // rounding has to round the value first.
        frac = frac.left(decimals);
    }
    if (!frac.isEmpty())
        s += QLatin1Char(',') + frac;
    return raw < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

QString allgemein(Currency value) { return festKomma(value, -1); }
QString vierStellen(Currency value) { return festKomma(value, 4); }

// Splits the value w into disposal, refund plus discount, and payout. The percentages are each
// rounded half-even to four places, and the payout is what remains, so the three parts always add
// up to w. With w = 100 and rates of 2, 3 and 5 they are 2, 8 and 90.
VerkaufBetraege verkaufBetraege(Currency w, double entsorgung, double verguetung, double rabatt)
{
    VerkaufBetraege b;
    b.entsorgung = w.percent(entsorgung, Rounding::HalfEven, 4);
    const Currency v = w.percent(verguetung, Rounding::HalfEven, 4);
    const Currency r = w.percent(rabatt, Rounding::HalfEven, 4);
    b.rueckverguetung = r + v;
    b.auszahlung = w - b.entsorgung - b.rueckverguetung;
    return b;
}

namespace {

QString zweiStellen12(double v)
{
    // The width of 12 is a minimum: shorter numbers are padded on the left, longer ones widen the
    // line.
    return QString::asprintf("%12.2f", v).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString ernteZeile(int saetze, double kolli)
{
    return QString::fromUtf8("ERNTE Sätze   : ") + QString::asprintf("%6d", saetze) + " | Kolli =" + zweiStellen12(kolli);
}

QString verkaufZeile(int saetze, double kolli, Currency wert)
{
    // Rounded to two places beforehand because festKomma only cuts: 1.999 appears as "2,00".
    return "VERKAUF Sätze : " + QString::asprintf("%6d", saetze) + " | Kolli =" + zweiStellen12(kolli)
        + " | Wert =" + festKomma(wert.rounded(2), 2).rightJustified(12);
}

namespace {

// A column of the view in its plain text form.
QString text(kh::db::DataSet& ds, const char* column)
{
    // A NULL becomes an empty text here; columns that need a "0" instead are wrapped in
    // nullWennLeer by the caller.
    const Field& f = ds.FieldByName(QString::fromLatin1(column));
    if (f.isNull())
        return {};
    switch (f.type()) {
    case FieldType::Integer: return QString::number(f.asInteger());
    case FieldType::Float: return allgemein(f.asFloat());
    case FieldType::Currency: return allgemein(f.asCurrency());
    case FieldType::Date:
    // Six digits without separators, matching the width of Buchungsdatum; a time of day is
    // dropped.
    case FieldType::DateTime: return f.asDate().toString(QStringLiteral("ddMMyy"));
    case FieldType::Boolean: return f.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    default: return f.asString();
    }
}

QString nullWennLeer(const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v; }

// Empties a memory table (its rows go when it closes).
void prepareTable(kh::db::MemTable& t)
{
    // Without the close, a second run would append its rows to those of the first and export both.
    t.Close();
    t.Open();
}

void put(kh::db::MemTable& t, const char* name, const QString& value)
{
    t.FieldByName(QString::fromLatin1(name)).setAsString(value);
}

// Documents of type G, in either case of the letter, count negative. This affects the totals only;
// the exported quantity keeps the sign it has in the database.
double signedKolli(kh::db::DataSet& q, double kolli)
{
    return q.FieldByName(QStringLiteral("BP_BELEGART")).asString().toUpper() == QLatin1String("G") ? -kolli : kolli;
}

} // namespace

TDMAMS::TDMAMS(kh::db::Connection& conn) : Qy_Ernte(conn), Qy_Verkauf(conn)
{
    Qy_Ernte.setName(QStringLiteral("Qy_Ernte"));
    Qy_Verkauf.setName(QStringLiteral("Qy_Verkauf"));
    MD_Ernte.setName(QStringLiteral("MD_Ernte"));
    MD_Verkauf.setName(QStringLiteral("MD_Verkauf"));
    for (const AmsFeld& f : ernteFelder())
        MD_Ernte.addField(QString::fromLatin1(f.name), FieldType::String, f.width);
    for (const AmsFeld& f : verkaufFelder())
        MD_Verkauf.addField(QString::fromLatin1(f.name), FieldType::String, f.width);
    // Both text tables write in fixed-width mode, each from the memory table of this same object.
    for (TTextTable* t : {&tbl_Ernte_ASC, &tbl_VK_ASC})
        t->Mode = TTextTableMode::tmExportFixed;
    tbl_Ernte_ASC.DataSource = &MD_Ernte;
    tbl_VK_ASC.DataSource = &MD_Verkauf;
}

// No value selects the built-in table, a value selects the list even if it is empty. The file is
// read again for each run, so changes to it take effect without a restart.
std::optional<ErzeugerSwitch> TDMAMS::switchListe() const
{
    if (!SwitchListe)
        return std::nullopt;
    return ErzeugerSwitch::load(SwitchDatei);
}

// Builds the harvest query with one parameter per producer: "12, 34" gives IN (:E0,:E1). Empty
// parts between commas are skipped, but a part that is not a whole number, even a lone blank,
// throws.
void TDMAMS::ErnteAbfrageSetzen()
{
    QStringList marken;
    QVariantList nummern;
    for (const QString& teil : ErzeugerListe.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 nr = teil.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument(("Erzeugernummer \"" + teil.trimmed() + "\" ist keine Zahl").toStdString());
        marken << QStringLiteral(":E%1").arg(nummern.size());
        nummern << nr;
    }
    // IN () is not valid SQL, whereas IN (NULL) is and matches no row, so an empty list yields an
    // empty result.
    if (nummern.isEmpty()) {
        marken << QStringLiteral("NULL");
    }
    // ErnteArt 0 reads AMSEK1, limited by BP_LIEFDAT and type V; any other value reads AMSEK2,
    // limited by BP_DATUM and type N. The sort order is the same for both.
    const QString sql = ErnteArt == 0
        ? QStringLiteral("SELECT * FROM AMSEK1 WHERE BP_LIEFDAT BETWEEN :VON AND :BIS AND UPPER (BP_ART) IN ('V')")
        : QStringLiteral("SELECT * FROM AMSEK2 WHERE BP_DATUM BETWEEN :VON AND :BIS AND UPPER (BP_ART) IN ('N')");
    Qy_Ernte.setSQL(QStringList{sql, "AND BP_ADRESSNR IN (" + marken.join(QLatin1Char(',')) + ")",
                                QStringLiteral("ORDER BY BP_DATUM, BP_BELEGNUMMER, BP_POSNR")});
    Qy_Ernte.setParam(QStringLiteral("VON"), ErnteVon);
    Qy_Ernte.setParam(QStringLiteral("BIS"), ErnteBis);
    // The names must be numbered as in the markers built above, from E0 on.
    for (int i = 0; i < nummern.size(); ++i)
        Qy_Ernte.setParam(QStringLiteral("E%1").arg(i), nummern[i]);
}

void TDMAMS::VerkaufAbfrageSetzen()
{
    // VerkaufArt chooses only the view; period and order are the same for both, and producers are
    // not filtered.
    Qy_Verkauf.setSQL(QStringList{
        QStringLiteral("SELECT * FROM %1 WHERE BP_DATUM BETWEEN :VON AND :BIS").arg(VerkaufArt == 0 ? "AMSVK1" : "AMSVK2"),
        QStringLiteral("ORDER BY BP_DATUM, BP_BELEGNUMMER, BP_POSNR")});
    Qy_Verkauf.setParam(QStringLiteral("VON"), VerkaufVon);
    Qy_Verkauf.setParam(QStringLiteral("BIS"), VerkaufBis);
}

// Runs the harvest export from query to file. Errors from opening the query go through tag 20,
// those from copying or writing through 25, and both then pass the outer handler with 30.
void TDMAMS::ErnteErzeugen()
{
    try {
        warten(QStringLiteral("Tabellen öffnen"));
        try {
            Qy_Ernte.Close();
            ErnteAbfrageSetzen();
            Qy_Ernte.Open();
        } catch (const std::exception& e) {
            rethrowTagged(QStringLiteral("AMS-(20) "), e);
        }
        prepareTable(MD_Ernte);
        // Reset only after the query has opened, so after a failure there the totals still show
        // the previous run.
        ErnteSaetze = 0;
        ErnteKolli = 0;
        try {
            warten(QStringLiteral("Erntedaten werden kopiert"));
            // Kept in a local variable for the whole loop, because the lookup gets a pointer into
            // it.
            const std::optional<ErzeugerSwitch> sw = switchListe();
            kh::db::Query& q = Qy_Ernte;
            kh::db::MemTable& m = MD_Ernte;
            for (q.First(); !q.Eof(); q.Next()) {
                m.Append();
                const QString haupt = text(q, "BP_HAUPTARTIKEL");
                put(m, "Buchungsdatum", text(q, "BP_DATUM"));
                put(m, "AnbauerNummer", anbauerNummer(text(q, "BP_ADRESSNR"), sw ? &*sw : nullptr));
                put(m, "Lieferungsnummer", text(q, "BP_BELEGNUMMER"));
                put(m, "MengeKolli", text(q, "BP_KART_ANZAHL"));
                put(m, "SockelHalle", text(q, "BP_SOCKELHALLE"));
                put(m, "SchlagCode", text(q, "BE_SCHLAGNR"));
                put(m, "ArtikelNummer", artikelNummer(haupt));
                put(m, "VariantenCode", variantenCode(haupt));
                put(m, "AV_Beschreibung1", text(q, "AV_BESCHREIBUNG1"));
                put(m, "AV_Beschreibung2", text(q, "AV_BESCHREIBUNG2"));
                put(m, "KulturCode", nullWennLeer(text(q, "BP_KULTURCODE")));
                put(m, "Kalibrierungsfaktor", nullWennLeer(text(q, "AV_KALIBRIERUNGSFAKTOR")));
                put(m, "SockelErnte", text(q, "HA_SOCKELERNTE"));
                put(m, "Sockel1", text(q, "HA_SOCKELZU1"));
                put(m, "Sockel2", text(q, "HA_SOCKELZU2"));
                put(m, "SockelVernichtung", text(q, "HA_SOCKELVERN"));
                put(m, "ErnteMaschine", text(q, "BE_ERNTEFIRMA"));
                put(m, "HallenFirma", text(q, "BE_LAGERORT"));
                put(m, "ErnteAbfahrer", text(q, "BE_ABFAHRER"));
                put(m, "PfandCode", pfandCode(text(q, "BP_PFANDNR")));
                put(m, "Pfandbeschreibung", text(q, "PF_BEZEICHNUNG"));
                put(m, "PfandPreis", text(q, "BP_PFANDPREIS"));
                put(m, "QualitaetsStufe", nullWennLeer(text(q, "BP_QUALISTUFE")));
                put(m, "Abfahrername", QStringLiteral("0"));
                put(m, "VkProvision", text(q, "BP_PROVISION"));
                put(m, "Zusatz", QString());
                put(m, "KZ", text(q, "BP_BELEGART"));
                put(m, "StckKg", text(q, "BP_ST_KG"));
                // Summed from the numeric field and not from the exported text, with the sign
                // taken from the document type.
                ErnteKolli += signedKolli(q, q.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat());
                ++ErnteSaetze;
                m.Post();
            }
            warten(QStringLiteral("AMS-Schnittstelle Ernte wird erzeugt"));
            // The name is appended directly, so the directory must already end with a separator,
            // as mitTrenner provides.
            tbl_Ernte_ASC.FileName = Ausgabeverzeichnis + QStringLiteral("Ernte.txt");
            tbl_Ernte_ASC.Execute();
        } catch (const std::exception& e) {
            rethrowTagged(QStringLiteral("AMS-(25)"), e);
        }
        warten(QString(), false);
    } catch (const std::exception& e) {
        // Has to come before the exception is passed on, so that the waiting state is ended after
        // a failure too.
        warten(QString(), false);
        rethrowTagged(QStringLiteral("AMS-(30)"), e);
    }
}

// Runs the sales export in the same steps, but only opening the query has a tag of its own (35);
// errors from copying and writing get just the outer 40.
void TDMAMS::VerkaufErzeugen()
{
    try {
        warten(QStringLiteral("Tabellen öffnen"));
        try {
            Qy_Verkauf.Close();
            VerkaufAbfrageSetzen();
            Qy_Verkauf.Open();
        } catch (const std::exception& e) {
            rethrowTagged(QStringLiteral("AMS-(35)"), e);
        }
        prepareTable(MD_Verkauf);
        VerkaufSaetze = 0;
        VerkaufKolli = 0;
        VerkaufWert = Currency();
        warten(QStringLiteral("Verkaufsdaten werden kopiert"));
        const std::optional<ErzeugerSwitch> sw = switchListe();
        kh::db::Query& q = Qy_Verkauf;
        kh::db::MemTable& m = MD_Verkauf;
        for (q.First(); !q.Eof(); q.Next()) {
            m.Append();
            const QString haupt = text(q, "BP_HAUPTARTIKEL");
            // Calculated once per row, so the three exported amounts and the running total come
            // from the same values.
            const VerkaufBetraege b = verkaufBetraege(q.FieldByName(QStringLiteral("LAGERWERT")).asCurrency(),
                                                      q.FieldByName(QStringLiteral("BP_ENTSORGUNG")).asFloat(),
                                                      q.FieldByName(QStringLiteral("BP_VERGUETUNG")).asFloat(),
                                                      q.FieldByName(QStringLiteral("BP_RABATT")).asFloat());
            put(m, "Buchungsdatum", text(q, "BP_DATUM"));
            put(m, "ArtikelNummer", artikelNummer(haupt));
            put(m, "VariantenCode", variantenCode(haupt));
            put(m, "Warengruppe", text(q, "KH_A1"));
            put(m, "Verpackungspreis", nullWennLeer(text(q, "HA_EJEVL")));
            // Four decimals leave room for seven digits before the comma, or six with a minus
            // sign. A longer amount loses its last decimals: 12345678,1234 becomes "12345678,123".
            put(m, "Entsorgung", vierStellen(b.entsorgung).left(12));
            put(m, "Rueckverguetung", vierStellen(b.rueckverguetung).left(12));
            put(m, "KolliProPalette", text(q, "BP_KJEP"));
            put(m, "MengeKolli", text(q, "BP_KART_ANZAHL"));
            put(m, "Aus_Betrag", vierStellen(b.auszahlung).left(12));
            put(m, "AV_Beschreibung1", text(q, "AV_BESCHREIBUNG1"));
            put(m, "AV_Beschreibung2", text(q, "AV_BESCHREIBUNG2"));
            put(m, "QualitaetsStufe", nullWennLeer(text(q, "BP_QUALISTUFE")));
            put(m, "KulturCode", nullWennLeer(text(q, "BP_KULTURCODE")));
            put(m, "Erzeuger", erzeugerNummer(text(q, "BP_ERZEUGER"), sw ? &*sw : nullptr));
            put(m, "Belegnummer", text(q, "BP_BELEGNUMMER"));
            put(m, "KZ", text(q, "BP_BELEGART"));
            const bool gutschrift =
                q.FieldByName(QStringLiteral("BP_BELEGART")).asString().toUpper() == QLatin1String("G");
            VerkaufKolli += signedKolli(q, q.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat());
            // Adds the exact payout and not the cut text. A document of type G is subtracted here,
            // while its exported amounts keep their sign and only KZ tells the type.
            VerkaufWert = gutschrift ? VerkaufWert - b.auszahlung : VerkaufWert + b.auszahlung;
            ++VerkaufSaetze;
            m.Post();
        }
        warten(QStringLiteral("AMS-Schnittstelle Verkauf wird erzeugt"));
        tbl_VK_ASC.FileName = Ausgabeverzeichnis + QStringLiteral("Verkauf.txt");
        tbl_VK_ASC.Execute();
        warten(QString(), false);
    } catch (const std::exception& e) {
        warten(QString(), false);
        rethrowTagged(QStringLiteral("AMS-(40) "), e);
    }
}

} // namespace kh::khams
