// The country exports of the hand-over: KHPOLEN.TXT for Poland, KHDATEN.DBF
// for Romania (run object, see HandoverRun.h).
#include "accounting/common/handover/HandoverRun.h"

#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ErrorTags.h"
#include "core/base/Currency.h"
#include "core/base/DbfWriter.h"
#include "core/base/RecordLayout.h"
#include "core/db/Connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kh::fibu {

namespace {

const QString Start = QStringLiteral("***  Start  Datenaufbereitung  ***");
const QString KeinVerzeichnis = QStringLiteral("FIBU-Ausgabeverzeichnis nicht vorhanden !");

// A blank path is refused before the file system is asked. QDir joins a file name to an empty path
// as a bare relative name, so the export would otherwise aim at the working directory.
bool verzeichnisDa(const QString& dir)
{
    return !dir.trimmed().isEmpty() && QFileInfo(dir).isDir();
}

// Null and blank both come back as the empty text. Trimming lets the one-letter codes compare
// equal even when the column is padded, and lets the fixed-width export pad the values itself.
QString text(kh::db::DataSet& q, const char* name)
{
    const kh::db::Field& f = q.FieldByName(QString::fromLatin1(name));
    return f.isNull() ? QString() : f.asString().trimmed();
}

// Null gives an empty text, not "0", so a missing number shows as blanks in the Poland file.
// JURNAL_1 goes through here too, and its empty text later reads as 0 in toInt().
QString zahl(kh::db::DataSet& q, const char* name)
{
    const kh::db::Field& f = q.FieldByName(QString::fromLatin1(name));
    return f.isNull() ? QString() : QString::number(f.asInteger());
}

QString betrag2(kh::Currency c)
{
    return c.toGermanString(2, false);
}

// The country files are Central European ANSI text (ł, ă have no place in 1252).
const kh::LayoutFile CountryFile{kh::Codepage::Windows1250, QByteArrayLiteral("\r\n")};

// A row of the Romania selection with what the export adds to it.
struct RomZeile
{
    // kz is "V" for a sale and "E" for a purchase. Together with ba, art and urbeleg it selects
    // the triple, see tripleKey().
    QString kz, ba, art, waehrbez, jurnal1;
    qint64 urbeleg = 0, lfdnr = 0, numar = 0;
    // Null stays distinct from 0 here: preisart 0 is a valid index into the unit table, while a
    // null one gives no unit.
    std::optional<qint64> ekcont, vkcont, preisart, waehrkz;
    QDate data, dataScad;
    QString codFur, cod, denumire;
    double cantitate = 0, tva = 0, cursValut = 0;
    kh::Currency pretAchiz, pretLiv, valoare, netto, pretValut;
    // Filled by the export.
    RomTriple triple;
    // Empty after romZeile(); the loop in ExportRumaenien sets these, and it must have run before
    // romWerte() or romTabellenZeile() uses the row.
    QString felMisc, um, tipValut, jurnal;
    std::optional<qint64> cont;
    kh::Currency valTva, valValut;
};

std::optional<qint64> optZahl(kh::db::DataSet& q, const char* name)
{
    const kh::db::Field& f = q.FieldByName(QString::fromLatin1(name));
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

kh::Currency geld(kh::db::DataSet& q, const char* name)
{
    const kh::db::Field& f = q.FieldByName(QString::fromLatin1(name));
    return f.isNull() ? kh::Currency() : f.asCurrency();
}

double wert(kh::db::DataSet& q, const char* name)
{
    const kh::db::Field& f = q.FieldByName(QString::fromLatin1(name));
    return f.isNull() ? 0.0 : f.asFloat();
}

// Copies the current row of the query without moving its cursor, so the row outlives the Close()
// and the reuse of the query for the second selection.
RomZeile romZeile(kh::db::DataSet& q)
{
    RomZeile z;
    z.kz = text(q, "KZ");
    z.ba = text(q, "BA");
    z.art = text(q, "ART");
    z.ekcont = optZahl(q, "EKCONT");
    z.vkcont = optZahl(q, "VKCONT");
    // A null URBELEG becomes 0 and so falls on the "without U" side of the test for >= 1 in
    // tripleKey().
    z.urbeleg = optZahl(q, "URBELEG").value_or(0);
    z.waehrkz = optZahl(q, "WAEHRKZ");
    z.waehrbez = text(q, "WAEHRBEZ");
    z.preisart = optZahl(q, "PREISART");
    const kh::db::Field& d1 = q.FieldByName(QStringLiteral("DATA_1"));
    // A null date leaves the QDate invalid. datum() turns that into an empty text, and the tables
    // get a null.
    if (!d1.isNull())
        z.data = d1.asDate();
    const kh::db::Field& d2 = q.FieldByName(QStringLiteral("DATASCAD_1"));
    if (!d2.isNull())
        z.dataScad = d2.asDate();
    z.jurnal1 = zahl(q, "JURNAL_1");
    z.lfdnr = optZahl(q, "LFDNR").value_or(0);
    z.codFur = text(q, "CODFUR");
    z.numar = optZahl(q, "NUMAR").value_or(0);
    z.cod = text(q, "COD");
    z.denumire = text(q, "DENUMIRE");
    z.cantitate = wert(q, "CANTITATE");
    z.pretAchiz = geld(q, "PRET_ACHIZ");
    z.pretLiv = geld(q, "PRET_LIV");
    z.valoare = geld(q, "VALOARE");
    z.tva = wert(q, "TVA");
    z.netto = geld(q, "NETTO");
    z.pretValut = geld(q, "PRET_VALUT");
    z.cursValut = wert(q, "CURS_VALUT");
    return z;
}

// The triple key of a line: sales "V…", purchases "E…" by the same rule.
QString tripleKey(const RomZeile& z)
{
    // Example: kz "E", ba "R", art "Z" and urbeleg 7 give "ERZU"; with urbeleg 0 it is "ERZ". A
    // sale with ba "L" and an empty art gives "VL".
    const QString p = z.kz == QLatin1String("E") ? QStringLiteral("E") : QStringLiteral("V");
    const bool zu = z.art == QLatin1String("Z");
    // For "L" urbeleg plays no part. Every other ba, the empty one included, takes the "R" keys
    // below.
    if (z.ba == QLatin1String("L"))
        return p + (zu ? QStringLiteral("LZ") : QStringLiteral("L"));
    if (zu)
        return p + (z.urbeleg >= 1 ? QStringLiteral("RZU") : QStringLiteral("RZ"));
    return p + (z.urbeleg >= 1 ? QStringLiteral("RU") : QStringLiteral("R"));
}

// Eight digits, day first, as the C 8 columns Data and DataScad hold them: 5 March 2024 becomes
// "05032024".
QString datum(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QString();
}

// The order here is a contract: romWerte() and romTabellenZeile() supply their values by position,
// and romTabelleDefinieren() builds its columns from this list. A column added, moved or removed
// here needs the same change in both value lists.
const QList<kh::DbfColumn>& romSpalten()
{
    static const QList<kh::DbfColumn> spalten{
        {QStringLiteral("Gestiune"), 'C', 20, 0},   {QStringLiteral("Cont_cor"), 'C', 20, 0},
        {QStringLiteral("Tip_Doc"), 'C', 20, 0},    {QStringLiteral("Fel_Misc"), 'C', 1, 0},
        {QStringLiteral("CodFur"), 'C', 20, 0},     {QStringLiteral("Numar"), 'N', 10, 0},
        {QStringLiteral("Data"), 'C', 8, 0},        {QStringLiteral("Cont"), 'N', 10, 0},
        {QStringLiteral("Cod"), 'C', 15, 0},        {QStringLiteral("Denumire"), 'C', 50, 0},
        {QStringLiteral("UM"), 'C', 10, 0},         {QStringLiteral("Cantitate"), 'N', 15, 3},
        {QStringLiteral("Pret_Achiz"), 'N', 15, 4}, {QStringLiteral("Pret_Liv"), 'N', 15, 4},
        {QStringLiteral("Valoare"), 'N', 15, 2},    {QStringLiteral("TVA"), 'N', 6, 2},
        {QStringLiteral("Val_TVA"), 'N', 15, 2},    {QStringLiteral("Pret_Valut"), 'N', 15, 4},
        {QStringLiteral("Tip_Valut"), 'C', 3, 0},   {QStringLiteral("Curs_Valut"), 'N', 15, 6},
        {QStringLiteral("DataScad"), 'C', 8, 0},    {QStringLiteral("Val_Valut"), 'N', 15, 2},
        {QStringLiteral("Jurnal"), 'C', 2, 0}};
    return spalten;
}

// One text per column of romSpalten(), in the same order. The decimals passed to number() repeat
// those of the column definition and must change with them. A missing cont gives an empty text,
// not 0.
QStringList romWerte(const RomZeile& z)
{
    using W = kh::DbfWriter;
    return {z.triple.Gestiune, z.triple.Cont_cor, z.triple.Tip_Doc, z.felMisc, z.codFur, QString::number(z.numar),
            datum(z.data), z.cont ? QString::number(*z.cont) : QString(), z.cod, z.denumire, z.um,
            W::number(z.cantitate, 3), W::number(z.pretAchiz, 4), W::number(z.pretLiv, 4), W::number(z.valoare, 2),
            W::number(z.tva, 2), W::number(z.valTva, 2), W::number(z.pretValut, 4), z.tipValut,
            W::number(z.cursValut, 6), datum(z.dataScad), W::number(z.valValut, 2), z.jurnal};
}

// The memory table of the export: the table's columns with the types of
// their values, then the auxiliary columns the table leaves out.
void romTabelleDefinieren(kh::db::MemTable& md)
{
    using T = kh::db::FieldType;
    // The table belongs to the data module and may still be open with the columns of an earlier
    // run; without clearing, the fields would be added to the old ones.
    md.Close();
    md.clearFields();
    for (const kh::DbfColumn& c : romSpalten()) {
        // The decimals decide the numeric type: 0 gives Integer (Numar, Cont), 2 or 4 Currency
        // (Valoare, Pret_Achiz), anything else Float (Cantitate with 3, Curs_Valut with 6).
        const T typ = c.type == 'C' ? T::String : c.decimals == 0 ? T::Integer
                    : c.decimals == 2 || c.decimals == 4 ? T::Currency : T::Float;
        md.addField(c.name, typ, c.type == 'C' ? c.width : 0, c.decimals);
    }
    // Data_1, DataScad_1 and Jurnal_1 carry the source values beside the exported columns of
    // similar name: there Data is a ddMMyyyy text, here it is a real date.
    const std::pair<const char*, T> hilfsSpalten[] = {
        {"KZ", T::String},        {"BA", T::String},      {"ART", T::String},     {"EKCONT", T::Integer},
        {"VKCONT", T::Integer},   {"URBELEG", T::Integer}, {"WAEHRKZ", T::Integer}, {"WAEHRBEZ", T::String},
        {"PREISART", T::Integer}, {"Data_1", T::Date},    {"DataScad_1", T::Date}, {"Jurnal_1", T::Integer}};
    for (const auto& [name, typ] : hilfsSpalten)
        md.addField(QString::fromLatin1(name), typ, typ == T::String ? 20 : 0);
}

// Values by position: first the columns of romSpalten(), then the auxiliary ones in the order of
// hilfsSpalten. Unlike romWerte() it keeps native types, and missing numbers and invalid dates
// become null.
QVariantList romTabellenZeile(const RomZeile& z)
{
    const auto opt = [](const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); };
    const auto geldWert = [](const kh::Currency& c) { return QVariant::fromValue(c); };
    const auto tag = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    return {z.triple.Gestiune, z.triple.Cont_cor, z.triple.Tip_Doc, z.felMisc, z.codFur, z.numar,
            datum(z.data), opt(z.cont), z.cod, z.denumire, z.um, z.cantitate, geldWert(z.pretAchiz),
            geldWert(z.pretLiv), geldWert(z.valoare), z.tva, geldWert(z.valTva), geldWert(z.pretValut), z.tipValut,
            z.cursValut, datum(z.dataScad), geldWert(z.valValut), z.jurnal,
            z.kz, z.ba, z.art, opt(z.ekcont), opt(z.vkcont), z.urbeleg, opt(z.waehrkz), z.waehrbez,
            opt(z.preisart), tag(z.data), tag(z.dataScad), z.jurnal1.isEmpty() ? QVariant() : QVariant(z.jurnal1.toLongLong())};
}

} // namespace

// Returns true only when KHPOLEN.TXT has been committed. A refusal, a declined question or a file
// that cannot be opened gives false; a failure while writing is thrown as a TaggedError.
bool HandoverRun::ExportPolen(HandoverSettings& s, const QDate& heute)
{
    Ablaufprotokoll.clear();
    log(Start);
    log(QString());
    if (!verzeichnisDa(s.verzeichnis)) {
        if (hinweis)
            hinweis(KeinVerzeichnis);
        return false;
    }
    const QString pfad = QDir(s.verzeichnis).filePath(QStringLiteral("KHPOLEN.TXT"));
    // An earlier run that ended in an exception did not reach the Close() at the end, so the query
    // may still be open here.
    m_dm.Qy_Polen.Close();
    step(10, QString());
    Auswahl(6, s);
    m_dm.bindRange(m_dm.Qy_Polen);
    m_dm.Qy_Polen.Open();
    const int zeilen = m_dm.Qy_Polen.RecordCount();
    step(20, QString());

    int anzahl = 0;
    bool geschrieben = false;
    // Without a frage callback the answer counts as no: nothing is written and the protocol
    // reports 0 records.
    if (frage && frage(QStringLiteral("Daten exportieren ?"))) {
        // The rows go to a temporary file. If a step throws, datei is destroyed without commit()
        // and an existing KHPOLEN.TXT keeps its old content.
        QSaveFile datei(pfad);
        // A failed open is not thrown: the user gets a hint, and the run goes on to the closing
        // protocol lines with 0 records and returns false.
        if (!datei.open(QIODevice::WriteOnly)) {
            if (hinweis)
                hinweis(QStringLiteral("Konnte ") + QDir::toNativeSeparators(pfad) + QStringLiteral(" nicht öffnen"));
        } else {
            // Runs one write step and puts its tag in front of the message of whatever
            // std::exception it raises, so the error text tells which kind of line, or the commit,
            // failed.
            const auto schritt = [](const char* t, auto&& f) {
                try {
                    f();
                } catch (const std::exception& e) {
                    throw kh::TaggedError(QString::fromLatin1(t) + kh::errorMessage(e));
                }
            };
            schritt("FIBU-100)", [&] {
                // For 5 March 2024 the line reads "n 20240305  AA".
                CountryFile.writeLine(datei, QStringLiteral("n ") + heute.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("  AA"));
            });
            QString vorher;
            // Needed because vorher starts empty: a first row with a null address number also
            // gives an empty text and would otherwise get no address line.
            bool erste = true;
            for (m_dm.Qy_Polen.First(); !m_dm.Qy_Polen.Eof(); m_dm.Qy_Polen.Next()) {
                kh::db::Query& q = m_dm.Qy_Polen;
                const QString adresse = zahl(q, "BP_ADRESSNR");
                // Only neighbouring rows are compared, so the output relies on the row order of
                // the query: an address that turns up again after another one gets a second
                // address line.
                if (erste || adresse != vorher) {
                    schritt("FIBU-(92)", [&] {
                        // Longer values are written whole: the columns after them move.
                        CountryFile.writeLine(datei, QStringLiteral("d") + zahl(q, "BE_ADRESSNR").leftJustified(12)
                                                         + text(q, "BE_NAME1").leftJustified(30) + text(q, "BE_NAME2").leftJustified(30)
                                                         + text(q, "BE_STRASSE").leftJustified(30) + text(q, "BE_ORT").leftJustified(30));
                    });
                }
                erste = false;
                vorher = adresse;
                schritt("FIBU-(94)", [&] {
                    const kh::db::Field& d = q.FieldByName(QStringLiteral("BP_DATUM"));
                    // Fixed columns, 83 characters while every value fits its width. A null date
                    // is written as ten blanks, the length of "yyyy MM dd", so that currency and
                    // net amount keep their positions.
                    CountryFile.writeLine(datei, QStringLiteral("d") + adresse.leftJustified(12) + QLatin1Char(' ')
                                                     + zahl(q, "BP_ERZEUGER").leftJustified(12) + QLatin1Char(' ')
                                                     + betrag2(geld(q, "BP_LWERT")).rightJustified(20) + QLatin1Char(' ')
                                                     + (d.isNull() ? QStringLiteral("          ") : d.asDate().toString(QStringLiteral("yyyy MM dd")))
                                                     + QLatin1Char(' ') + text(q, "BE_WAEHRBEZ").leftJustified(3) + QLatin1Char(' ')
                                                     + betrag2(geld(q, "BP_NETTO")).rightJustified(20));
                });
                ++anzahl;
                if (fortschritt)
                    fortschritt(anzahl * 100 / zeilen, QString());
                if (nachZeile)
                    nachZeile(anzahl);
            }
            schritt("FIBU-(90)", [&] {
                if (!datei.commit())
                    throw std::runtime_error(datei.errorString().toStdString());
            });
            // Reached only after a successful commit; the record count, the path in the protocol
            // and the return value all hang on it.
            geschrieben = true;
        }
    }
    m_dm.Qy_Polen.Close();
    log(QString());
    log(QString::number(geschrieben ? anzahl : 0).rightJustified(10) + QStringLiteral(" Datensätze exportiert"));
    log(geschrieben ? QDir::toNativeSeparators(pfad) : QString());
    log(QStringLiteral("Export beendet"));
    return geschrieben;
}

bool HandoverRun::ExportRumaenien(HandoverSettings& s)
{
    // Tested before the protocol is cleared, so this refusal leaves the text of the previous run
    // in place.
    if (!s.wa.aktiv && !s.we.aktiv) {
        if (hinweis)
            hinweis(QStringLiteral("keine Daten zur Auswahl !"));
        return false;
    }
    Ablaufprotokoll.clear();
    log(Start);
    log(QString());
    if (!verzeichnisDa(s.verzeichnis)) {
        if (hinweis)
            hinweis(KeinVerzeichnis);
        return false;
    }
    // The export fills the work table the close-out marks from: one run at a time.
    if (!lockRun())
        return false;
    // Gives the lock back unless the documents count as handed over. After a successful export it
    // stays held on return, which keeps the work table from being refilled by another run before
    // the close-out.
    const auto freigeben = [this] {
        if (!m_uebertragen)
            m_lock.release();
    };
    const QString pfad = QDir(s.verzeichnis).filePath(QStringLiteral("KHDATEN.DBF"));
    // Local rows, not the data module's table of the same name. That table is filled from them
    // once all derived values are set.
    std::vector<RomZeile> MD_RUMAENIEN;
    try {
        // Reset first: a true left from an earlier export would make freigeben() keep the lock
        // when this run fails or is declined.
        m_uebertragen = false;
        m_dm.MD_RUMAENIEN.Close();
        m_dm.Tb_GDI.Close();
        m_dm.Qy_EmptyTab.ExecSQL();
        // Loads one selection through the shared query and appends its rows, so sales stand before
        // purchases. The statement is set before the range is bound and the query opened, and the
        // Close() at the end readies it for the next statement.
        const auto laden = [&](const QString& statement, int kind) {
            m_dm.Qy_Rumaenien.setSQL(statement);
            Auswahl(kind, s);
            m_dm.bindRange(m_dm.Qy_Rumaenien);
            m_dm.Qy_Rumaenien.Open();
            step(kind == 4 ? 20 : 50, QStringLiteral("Kopiere Daten im Memory-Tabelle... !"));
            for (m_dm.Qy_Rumaenien.First(); !m_dm.Qy_Rumaenien.Eof(); m_dm.Qy_Rumaenien.Next()) {
                MD_RUMAENIEN.push_back(romZeile(m_dm.Qy_Rumaenien));
                // The progress window names the row's tax number.
                if (fortschritt)
                    fortschritt(kind == 4 ? 20 : 50, MD_RUMAENIEN.back().codFur);
            }
            m_dm.Qy_Rumaenien.Close();
        };
        if (s.wa.aktiv) {
            step(10, QStringLiteral("Kopiere Warenausgang in Ergebnistabelle... !"));
            laden(m_dm.SH_ROMVK, 4);
        }
        if (s.we.aktiv) {
            step(30, QStringLiteral("Kopiere Wareneingang in Ergebnistabelle... !"));
            laden(m_dm.SH_ROMEK, 5);
        }
        // The documents go into the work table, each row with its document's
        // number so that the close-out marks exactly these.
        kh::db::Transaction tx(m_dm.DB);
        // Two jobs per row: it is recorded in GDITAB, and its derived columns are filled in. The
        // inserts are committed together after the last row.
        for (RomZeile& z : MD_RUMAENIEN) {
            m_dm.DB.exec(QStringLiteral("INSERT INTO GDITAB (K, A, NR, DATUM, K1) VALUES (?, ?, ?, ?, ?)"),
                         {z.kz, z.ba, z.numar, z.data.isValid() ? QVariant(z.data) : QVariant(), z.lfdnr});
            const bool verkauf = z.kz == QLatin1String("V");
            z.felMisc = verkauf ? QStringLiteral("2") : QStringLiteral("1");
            z.cont = verkauf ? z.vkcont : z.ekcont;
            if (verkauf) {
                // 2 to 4 give "EU", 5 gives "NE", and anything else, including a missing number
                // read as 0, leaves the column empty. Purchases never get a value here.
                const int b = z.jurnal1.toInt();
                z.jurnal = b >= 2 && b <= 4 ? QStringLiteral("EU") : b == 5 ? QStringLiteral("NE") : QString();
            }
            // Despite its name RomVerkauf is asked for purchases as well; the first letter of the
            // key keeps the two apart.
            z.triple = m_dm.RomVerkauf.value(tripleKey(z));
            z.um = z.preisart && *z.preisart >= 0 && *z.preisart <= 3 ? m_dm.RomMengeneinheit.value(int(*z.preisart)) : QString();
            // Only 1 counts as house currency, and then the currency name stays empty and the
            // currency amount zero. A null WAEHRKZ is treated like a foreign currency. The name is
            // cut to three characters for the C 3 column Tip_Valut.
            const bool haus = z.waehrkz && *z.waehrkz == 1;
            z.tipValut = haus ? QString() : z.waehrbez.left(3);
            z.valValut = haus ? kh::Currency() : z.netto;
            // Tax from the net amount, rounded to two decimals with halves away from zero: 10.05
            // at 10 percent is 1.005 and gives 1.01, and -10.05 gives -1.01.
            z.valTva = z.netto.percent(z.tva, kh::Rounding::HalfAway, 2);
        }
        tx.commit();
        // The prepared rows stay on the data module for the work-table viewer.
        {
            std::vector<QVariantList> zeilen;
            zeilen.reserve(MD_RUMAENIEN.size());
            for (const RomZeile& z : MD_RUMAENIEN)
                zeilen.push_back(romTabellenZeile(z));
            // The columns must be defined before the rows are set, because each row is a bare list
            // of values matched by position.
            romTabelleDefinieren(m_dm.MD_RUMAENIEN);
            m_dm.MD_RUMAENIEN.setInitialRows(std::move(zeilen));
            m_dm.MD_RUMAENIEN.Open();
        }
        step(75, QStringLiteral("Datenaufbereitung beendet !"));
        const QString aufbereitet = QStringLiteral("%1 Datensätze aufbereitet !").arg(MD_RUMAENIEN.size());
        step(100, aufbereitet);

        // Declining ends the run after the work table has been filled. Its rows stay there, but
        // m_uebertragen is still false, so they do not count as handed over and the lock is
        // released.
        if (!(frage && frage(QStringLiteral("Daten jetzt exportieren")))) {
            freigeben();
            return false;
        }
        step(0, aufbereitet);
        try {
            kh::DbfWriter dbf(pfad, romSpalten(), kh::Codepage::Windows1250);
            int n = 0;
            for (const RomZeile& z : MD_RUMAENIEN) {
                dbf.append(romWerte(z));
                ++n;
                if (fortschritt)
                    fortschritt(int(qint64(n) * 100 / qint64(MD_RUMAENIEN.size())), QString());
                if (nachZeile)
                    nachZeile(n);
            }
            dbf.commit();
        } catch (...) {
            // The protocol gets its two closing lines on failure too. The rethrow leads to the
            // outer handler, which releases the lock and adds the error tag.
            log(QStringLiteral("Export beendet"));
            log(QDir::toNativeSeparators(pfad));
            throw;
        }
        log(QStringLiteral("Export beendet"));
        log(QDir::toNativeSeparators(pfad));
        // Only now are the documents in the work table handed over: the close-out may mark them.
        m_uebertragen = true;
        if (hinweis)
            hinweis(QStringLiteral("Export beendet"));
        return true;
    } catch (const std::exception& e) {
        // Released before the new exception leaves the method, so that a failed run does not block
        // the next one.
        freigeben();
        throw kh::TaggedError(QStringLiteral("FIBU-(100) ") + kh::errorMessage(e));
    }
}

} // namespace kh::fibu
