/*
 * Loads the open payments of customers and suppliers into two memory tables, where the user marks
 * and edits them, and passes the marked rows on to the file run. DatenAufbereiten stores the
 * payment kinds and the date range, lets ladeRichtung fill MD_KD and MD_LF, and marks the rows
 * that pass PruefeZahlung. The same check runs before a row is posted, so hand edits and bulk
 * marking follow one rule. UebernehmeMarkierte then copies the marked rows to MT_DTAUS. Bulk
 * changes go through rebuild, which reloads a table as a whole, and ZeigeFehler mutes the row
 * message meanwhile.
 */
#include "accounting/khdtaus/rules/TDMDTAUS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

#include <QHash>
#include <QStringList>

namespace kh::dtaus {

namespace {

const QString OK = QStringLiteral("OK");

// Tries the two-digit form first and then the short one, so both 05.03.2024 and 5.3.2024 are read.
// A date that does not exist, such as 31.02.2024, gives an invalid QDate that the caller must
// test.
QDate datumAusText(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// Walks a table with its display suspended and comes back to the row it was on.
template<class F>
void walk(kh::db::DataSet& table, F&& f)
{
    table.DisableControls();
    try {
        // The table moves on only when f returns true. An f that returns false must have removed
        // or left the current row itself, or the loop does not end.
        for (table.First(); !table.Eof(); )
            if (f())
                table.Next();
    } catch (...) {
        // The display has to be switched on again on the error path too, or the grid would stay
        // frozen.
        table.EnableControls();
        throw;
    }
    table.EnableControls();
}

} // namespace

// Blank text gives 0 and no exception, so the caller's bank code check has to judge it. " 12345678
// " is read as 12345678, while "1234 5678" throws because of the inner space.
qint64 BLZAusText(const QString& blz)
{
    const QString t = blz.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw DtausError(QStringLiteral("\"%1\" ist keine gültige Bankleitzahl").arg(blz));
    return v;
}

// An empty result means the payment is valid. Otherwise the text is the first fault found, in the
// order bank code, account, amount, name; a bank code that is not a number is reported before the
// others are looked at.
QString PruefeZahlung(const QString& blz, const QString& konto, Currency betrag, const QString& name)
{
    qint64 zahl = 0;
    try {
        zahl = BLZAusText(blz);
    } catch (const DtausError& e) {
        return e.message();
    }
    for (const QString& f : {PruefeBLZ(zahl), PruefeKonto(konto), PruefeBetrag(betrag), PruefeName(name)})
        if (!f.isEmpty())
            return f;
    return {};
}

TDMDTAUS::TDMDTAUS(kh::db::Connection& conn)
    : Qy_Hausbank(conn), Qy_Parameter(conn), Qy_Zahlarten(conn), Tb_ZahlungKD(conn), Tb_ZahlungLF(conn), m_conn(conn)
{
    Qy_Hausbank.setSQL(QStringLiteral("SELECT KH_ART, KH_IND1, KH_I1, KH_A1, KH_A2, KH_A3, KH_C1, KH_I2, KH_L1, KH_INC "
                                      "FROM KHBASIS WHERE KH_ART = 'HB' ORDER BY KH_IND1"));
    Qy_Hausbank.setRequestLive(true);
    Qy_Parameter.setSQL(QStringLiteral("SELECT * FROM PARAMETER"));
    Qy_Zahlarten.setSQL(QStringLiteral("SELECT KH_ART, KH_IND1, KH_A1, KH_A2, KH_A3, KH_INC "
                                       "FROM KHBASIS WHERE KH_ART = 'ZA' ORDER BY KH_IND1"));
    Qy_Zahlarten.setRequestLive(true);

    // Every post in either working table passes through zeilenPruefung. The handlers capture this,
    // so they are valid only as long as the data module lives.
    MD_KD.BeforePost = [this](kh::db::DataSet& ds) { zeilenPruefung(ds); };
    MD_LF.BeforePost = [this](kh::db::DataSet& ds) { zeilenPruefung(ds); };

    for (const char* f : {"DATENSATZ", "SUMEUR", "WKZ", "SUMKONTO", "SUMBLZ", "KD_NAME", "KD_BLZ", "KD_KONTO",
                          "DTA_BANK", "DTA_BLZ", "NAME_KOPIE", "NAME_VOL", "DTA_NAME"}) {
        const QString name = QString::fromLatin1(f);
        // BegleitzettelAnfuegen cuts the company name to 50 and the bank, volume and file names to
        // 20 characters; change those limits together with these lengths.
        const int len = name == QLatin1String("DATENSATZ") || name == QLatin1String("WKZ") ? 5
            : name == QLatin1String("KD_NAME")                                         ? 50
                                                                                       : 20;
        MD_BEGLEIT.addField(name, kh::db::FieldType::String, len);
    }
}

TDMDTAUS::~TDMDTAUS() = default;

// Both progress flags start false, so the closing question depends only on what happens after this
// call. The working tables MD_KD and MD_LF are not opened here but by DatenAufbereiten.
void TDMDTAUS::Oeffnen()
{
    Qy_Zahlarten.Open();
    MT_DTAUS.Open();
    DTAErstellt = false;
    DTAAbgeschlossen = false;
    Qy_Hausbank.Open();
    Qy_Parameter.Open();
}

void TDMDTAUS::Schliessen()
{
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{&MT_DTAUS, &MD_KD, &MD_LF, &MD_BEGLEIT,
                                                                       &Qy_Hausbank, &Qy_Parameter, &Qy_Zahlarten,
                                                                       &Tb_ZahlungKD, &Tb_ZahlungLF})
        ds->Close();
}

// Unmarked rows may be posted in any state. A marked row that fails the check is not rejected: its
// mark is taken off before the post, so the user's edits are kept but the payment does not go into
// the file.
void TDMDTAUS::zeilenPruefung(kh::db::DataSet& ds)
{
    kh::db::Field* ok = ds.FindField(OK);
    if (!ok || !ok->asBoolean())
        return;
    const QString fehler = PruefeZahlung(ds.FieldByName(QStringLiteral("ZA_BLZ")).asString(),
                                         ds.FieldByName(QStringLiteral("ZA_KTO")).asString(),
                                         ds.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency(),
                                         ds.FieldByName(QStringLiteral("ZA_HINWEIS")).asString());
    if (fehler.isEmpty())
        return;
    ok->setAsBoolean(false);
    if (ZeigeFehler)
        showInformation(FehlerhafteDaten);
}

// Reads m_zahlarten, m_von and m_bis, which must be set beforehand. The list of kinds must not be
// empty, since IN () is not valid SQL; DatenAufbereiten turns an empty list away.
void TDMDTAUS::ladeRichtung(kh::db::Query& query, kh::db::MemTable& table, QChar art)
{
    // The kind numbers and the dates are bound, never written into the text.
    QStringList platz;
    // One placeholder per kind: two kinds give :ZA0,:ZA1, bound under the same names below.
    for (int i = 0; i < m_zahlarten.size(); ++i)
        platz << QStringLiteral(":ZA%1").arg(i);
    // The constant first column makes room for the mark. A NULL in ZA_DTAUSOK counts as not yet
    // transferred, and BETWEEN includes both end dates.
    query.setSQL(QStringLiteral("SELECT FALSE AS OK, Z.* FROM ZAHLUNGEN Z\r\n"
                                " WHERE Z.ZA_ART = :ART\r\n"
                                " AND Z.ZA_DTAUSKZ = :KZ\r\n"
                                " AND COALESCE(Z.ZA_DTAUSOK, :NEIN) = :NEIN\r\n"
                                " AND Z.ZA_ZAHLNR IN (%1)\r\n"
                                " AND Z.ZA_DATUM BETWEEN :VON AND :BIS\r\n"
                                " ORDER BY Z.ZA_LFDNR")
                     .arg(platz.join(QLatin1Char(','))));
    query.setParam(QStringLiteral("ART"), QString(art));
    query.setParam(QStringLiteral("KZ"), true);
    query.setParam(QStringLiteral("NEIN"), false);
    for (int i = 0; i < m_zahlarten.size(); ++i)
        query.setParam(QStringLiteral("ZA%1").arg(i), m_zahlarten[i]);
    query.setParam(QStringLiteral("VON"), m_von);
    query.setParam(QStringLiteral("BIS"), m_bis);
    query.Open();

    // The working copy takes the query's structure; the mark is a flag
    // whatever type the engine reports for the constant column.
    table.Close();
    table.clearFields();
    for (int i = 0; i < query.fieldCount(); ++i) {
        const kh::db::Field& fd = query.fields(i);
        // The engine may return the column name in another case; storing it as OK gives the later
        // lookups one fixed spelling.
        const bool mark = fd.name().compare(OK, Qt::CaseInsensitive) == 0;
        table.addField(mark ? OK : fd.name(), mark ? kh::db::FieldType::Boolean : fd.type(), fd.size(), fd.decimals());
    }
    std::vector<QVariantList> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i) {
            const kh::db::Field& fd = query.fields(i);
            // Every row starts unmarked; MarkiereGueltige sets the marks once both directions are
            // loaded.
            row << (fd.name().compare(OK, Qt::CaseInsensitive) == 0 ? QVariant(false) : fd.value());
        }
        rows.push_back(std::move(row));
    }
    table.setInitialRows(std::move(rows));
    table.Open();
    if (kh::db::Field* betrag = table.FindField(QStringLiteral("ZA_ZAHLBETRAG")))
        betrag->setDisplayFormat(QStringLiteral("#,##0.00"));
}

bool TDMDTAUS::DatenAufbereiten(const QList<int>& zahlarten, bool mitFaelligkeit, const QString& von,
                                const QString& bis)
{
    return withTag(QStringLiteral("DTA-(30) "), [&] {
        ZeigeFehler = false;
        for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{&Tb_ZahlungKD, &Tb_ZahlungLF, &MD_LF, &MD_KD})
            ds->Close();
        // Stays false until both directions are loaded, so Neuladen does nothing after a failed or
        // refused preparation.
        m_geladen = false;
        if (zahlarten.isEmpty()) {
            showInformation(QStringLiteral("keine Zahlarten eingegeben"));
            return false;
        }
        // Without the due-date option this wide range stands in for no limit. Rows whose ZA_DATUM
        // is NULL still drop out, because BETWEEN does not match NULL.
        QDate v(1900, 1, 1), b(2900, 1, 1);
        if (mitFaelligkeit) {
            // With the option both dates are required; a blank one is refused like a wrong one. A
            // start after the end is accepted and simply finds no payments.
            v = datumAusText(von);
            b = datumAusText(bis);
            if (!v.isValid() || !b.isValid()) {
                showInformation(QStringLiteral("fehlerhaftes Datum"));
                return false;
            }
        }
        m_zahlarten = zahlarten;
        m_von = v;
        m_bis = b;
        ladeRichtung(Tb_ZahlungKD, MD_KD, QLatin1Char('K'));
        ladeRichtung(Tb_ZahlungLF, MD_LF, QLatin1Char('L'));
        m_geladen = true;
        MarkiereGueltige(MD_KD);
        MarkiereGueltige(MD_LF);
        ZeigeFehler = true;
        showInformation(QStringLiteral("Die Daten wurden aufbereitet !\nSie können jetzt die Zahlungen für den DTA "
                                       "bearbeiten\nund dann exportieren !"));
        return true;
    });
}

// Runs both queries again with the SQL and parameters of the last preparation. The working tables
// are left alone, so the user's marks and edits in them survive.
void TDMDTAUS::Neuladen()
{
    if (!m_geladen)
        return;
    for (kh::db::Query* q : {&Tb_ZahlungKD, &Tb_ZahlungLF}) {
        q->Close();
        q->Open();
    }
}

// Sets the mark of every row anew, so a valid row the user had unmarked is marked again.
void TDMDTAUS::MarkiereGueltige(kh::db::MemTable& table)
{
    withTag(QStringLiteral("DTAUSDM-(4)"), [&] {
        if (!table.Active())
            return;
        // The row check's rule: a row is valid exactly when the file takes it.
        rewriteColumn(table, OK, [](kh::db::DataSet& ds) {
            return PruefeZahlung(ds.FieldByName(QStringLiteral("ZA_BLZ")).asString(),
                                 ds.FieldByName(QStringLiteral("ZA_KTO")).asString(),
                                 ds.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency(),
                                 ds.FieldByName(QStringLiteral("ZA_HINWEIS")).asString())
                .isEmpty();
        });
    });
}

// Adds up the marked rows only: 100.00 marked, 50.00 unmarked and 25.50 marked give 125.50. An
// inactive table gives the default amount.
Currency TDMDTAUS::SummeMarkierte(kh::db::DataSet& table)
{
    if (!table.Active())
        return {};
    const int recNo = table.RecNo();
    Currency summe;
    walk(table, [&] {
        if (table.FieldByName(OK).asBoolean())
            summe += table.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency();
        return true;
    });
    // The walk ends behind the last row, so the user's row is restored here. An empty table has no
    // row to go back to.
    if (recNo > 0)
        table.setRecNo(recNo);
    return summe;
}

// Marks only the rows that pass the check, not literally all of them.
void TDMDTAUS::AlleMarkieren(kh::db::MemTable& table)
{
    ZeigeFehler = false;
    MarkiereGueltige(table);
    ZeigeFehler = true;
}

void TDMDTAUS::AlleDemarkieren(kh::db::MemTable& table)
{
    if (!table.Active())
        return;
    ZeigeFehler = false;
    rewriteColumn(table, OK, [](kh::db::DataSet&) { return false; });
    ZeigeFehler = true;
}

// Makes a separate copy with the same columns in the same order, so later edits on the tab do not
// reach MT_DTAUS until the next call. An inactive source leaves MT_DTAUS open without columns. The
// source's current row is not restored.
void TDMDTAUS::UebernehmeMarkierte(kh::db::DataSet& table)
{
    MT_DTAUS.Close();
    MT_DTAUS.clearFields();
    if (!table.Active()) {
        MT_DTAUS.Open();
        return;
    }
    for (int i = 0; i < table.fieldCount(); ++i) {
        const kh::db::Field& fd = table.fields(i);
        MT_DTAUS.addField(fd.name(), fd.type(), fd.size(), fd.decimals());
    }
    std::vector<QVariantList> rows;
    const int okIndex = table.FieldByName(OK).index();
    for (table.First(); !table.Eof(); table.Next()) {
        if (!table.fields(okIndex).asBoolean())
            continue;
        QVariantList row;
        row.reserve(table.fieldCount());
        for (int i = 0; i < table.fieldCount(); ++i)
            row << table.fields(i).value();
        rows.push_back(std::move(row));
    }
    MT_DTAUS.setInitialRows(std::move(rows));
    MT_DTAUS.Open();
}

// Takes the marked rows off the working table only. ZAHLUNGEN is not changed, so the next
// preparation can bring them back.
void TDMDTAUS::LoescheMarkierte(kh::db::MemTable& table)
{
    withTag(QStringLiteral("DTAUSDM-(4)"), [&] {
        removeRows(table, [](kh::db::DataSet& ds) { return ds.FieldByName(OK).asBoolean(); });
    });
}

// Takes count and sums from DT and the bank from BankName and BankBLZ as they stand, so it belongs
// after the file run. Each call appends another slip; earlier ones stay in the table.
void TDMDTAUS::BegleitzettelAnfuegen(const QString& kopie, const QString& vol, const QString& dateiname)
{
    withTag(QStringLiteral("DTA-(19)"), [&] {
        if (!MD_BEGLEIT.Active())
            MD_BEGLEIT.Open();
        auto set = [this](const char* f, const QString& v) { MD_BEGLEIT.FieldByName(QString::fromLatin1(f)).setAsString(v); };
        MD_BEGLEIT.Append();
        set("DATENSATZ", QString::number(DT.AnzahlDatensaetze()));
        set("SUMEUR", allgemeineZahl(DT.SummeEURO().toDouble()));
        set("WKZ", QStringLiteral("EUR"));
        set("SUMKONTO", QString::number(DT.SummeKontoGanz()));
        set("SUMBLZ", QString::number(DT.SummeBLZGanz()));
        set("KD_NAME", DT.Kundenname().left(50));
        set("KD_BLZ", QString::number(DT.BLZ()));
        set("KD_KONTO", DT.Kontonummer());
        set("DTA_BANK", BankName.left(20));
        set("DTA_BLZ", BankBLZ.left(20));
        set("NAME_KOPIE", (kopie + QStringLiteral(".DAT")).left(20));
        set("NAME_VOL", vol.left(20));
        set("DTA_NAME", dateiname.left(20));
        MD_BEGLEIT.Post();
    });
}

namespace {

// Reads every row of a memory table, lets edit change or drop it, and loads
// the table again with the result; the display formats and the current row
// (as near as it still exists) stay.
void rebuild(kh::db::MemTable& table, const std::function<bool(kh::db::DataSet&, QVariantList&)>& edit)
{
    if (!table.Active())
        return;
    // Row number and display formats are noted before the table is closed, because they have to be
    // put back on the reloaded table.
    const int recNo = table.RecNo();
    QHash<QString, QString> formats;
    for (int i = 0; i < table.fieldCount(); ++i)
        if (!table.fields(i).displayFormat().isEmpty())
            formats.insert(table.fields(i).name(), table.fields(i).displayFormat());
    std::vector<QVariantList> rows;
    table.DisableControls();
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            QVariantList row;
            row.reserve(table.fieldCount());
            for (int i = 0; i < table.fieldCount(); ++i)
                row << table.fields(i).value();
            // edit sees the table on the current row and may change the copied values; returning
            // false drops the row. The table itself is not altered during the loop, so the walk is
            // not disturbed.
            if (edit(table, row))
                rows.push_back(std::move(row));
        }
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    // Counted before the rows are moved into the table, since the vector cannot be relied on
    // afterwards.
    const int count = int(rows.size());
    table.Close();
    table.setInitialRows(std::move(rows));
    table.Open();
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        table.FieldByName(it.key()).setDisplayFormat(it.value());
    // When the old position is gone, the last row is taken: on row 5 of 6 with two rows removed,
    // min(5, 4) selects row 4. An empty result sets no row.
    if (recNo > 0 && count > 0)
        table.setRecNo(std::min(recNo, count));
}

} // namespace

// The callback sees the row with its old values, including the old value of the field being
// replaced. The rows are reloaded together, without an edit and post for each one.
void rewriteColumn(kh::db::MemTable& table, const QString& field,
                   const std::function<QVariant(kh::db::DataSet&)>& value)
{
    if (!table.Active())
        return;
    const int idx = table.FieldByName(field).index();
    rebuild(table, [&](kh::db::DataSet& ds, QVariantList& row) {
        row[idx] = value(ds);
        return true;
    });
}

void removeRows(kh::db::MemTable& table, const std::function<bool(kh::db::DataSet&)>& remove)
{
    rebuild(table, [&](kh::db::DataSet& ds, QVariantList&) { return !remove(ds); });
}

// Rounds to two decimals, drops trailing zeros and writes a decimal comma: 1234.50 becomes 1234,5
// and 100.00 becomes 100. The loop stops once the point is gone, so the zeros of the whole number
// 100 remain.
QString allgemeineZahl(double v)
{
    QString t = QString::number(v, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

} // namespace kh::dtaus
