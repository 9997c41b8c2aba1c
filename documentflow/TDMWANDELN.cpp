/*
 * Converts marked documents into the next kind, for example an order into a delivery note or a
 * delivery note into an invoice. The document is not copied: its BELEG row and its lines are kept
 * and get a new number and kind, with the old number and date stored as origin. Uebernahme checks
 * the input and walks the marked list; takeOne converts each document under a lock in its own
 * transaction, and bookLine books stock where the conversion calls for it. The datasets built in
 * the constructor feed the selection list and follow its current row.
 */
#include "documentflow/TDMWANDELN.h"

#include "documents/StockArticleRows.h"
#include "documents/BookingProcedures.h"
#include "documents/Bookings.h"
#include "documents/rules/DocumentLocks.h"
#include "documents/StockRules.h"
#include "documents/TDMPROCS.h"

#include "core/app/DocumentContext.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "masterdata/RecordDefaults.h"

namespace kh {

TDMWANDELN* DMWANDELN = nullptr;

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// Reduces a kind or direction to one capital letter, so " lief" becomes "L"; empty input stays
// empty and matches none of the letters.
QString upper1(const QString& s)
{
    return s.trimmed().left(1).toUpper();
}

} // namespace

// Links the datasets but opens none. Qy_Beleg leads Tb_BelegPos, whose current line in turn leads
// Tb_Artikel and Tb_AdrArt, so moving in the document list moves them all.
TDMWANDELN::TDMWANDELN(kh::db::Connection& conn, DocumentFlowServices services)
    : Qy_Beleg(conn)
    , Tb_BelegPos(conn, QStringLiteral("BELEGPOS"))
    , Tb_Artikel(conn, QStringLiteral("ARTIKEL"))
    , Tb_AdrArt(conn, QStringLiteral("ADRARTIKEL"))
    , Tb_Pfand(conn, QStringLiteral("PFANDART"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_procs(std::make_unique<TDMPROCS>(conn))
{
    Qy_Beleg.setName(QStringLiteral("Qy_Beleg"));
    // Both parameters are filled by BelegListeLesen, which therefore has to do the opening.
    Qy_Beleg.setSQL(QStringList{QStringLiteral("SELECT * FROM BELEG"), QStringLiteral("WHERE"),
                                QStringLiteral("BE_KENNZEICHEN  =:BelegTyp"), QStringLiteral("AND BE_BELEGART=:BelegArt"),
                                QStringLiteral("ORDER BY BE_KENNZEICHEN,BE_BELEGART,BE_NUMMER")});
    Tb_BelegPos.setIndexFieldNames(QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    Tb_BelegPos.setMasterSource(&Qy_Beleg, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    Tb_Artikel.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    Tb_Artikel.BeforeOpen = [this](kh::db::DataSet&) {
        Tb_Artikel.setMasterSource(&Tb_BelegPos, QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER"));
    };
    Tb_Artikel.OnNewRecord = [](kh::db::DataSet& ds) { GB_INITARTIKEL(ds); };
    Tb_AdrArt.setIndexFieldNames(QStringLiteral("AA_HARTNR;AA_ADRNR"));
    Tb_AdrArt.setMasterSource(&Tb_BelegPos, QStringLiteral("BP_HAUPTARTIKEL;BP_ADRESSNR"),
                              QStringLiteral("AA_HARTNR;AA_ADRNR"));
    // Posts are written through at once; the tags name the dataset a failing
    // write came from.
    const auto tagged = [](kh::db::DataSet& ds, const char* tag) {
        // The handler throws instead of returning an action, so a failed post reaches the caller
        // as a TaggedError. It holds its own copy of the tag.
        ds.OnPostError = [t = QString::fromLatin1(tag)](kh::db::DataSet&, const kh::db::DbError& e) -> kh::db::ErrorAction {
            throw TaggedError(t + e.message());
        };
    };
    tagged(Tb_Artikel, "DBW-(0)");
    tagged(Tb_BelegPos, "DBW-(2)");
    tagged(Tb_AdrArt, "DBW-(6)");
    tagged(Tb_Pfand, "DBW-(8)");
    tagged(Qy_Beleg, "DBW-(8)");
}

TDMWANDELN::~TDMWANDELN()
{
    // The global is cleared only if it points to this object; destroying a second instance leaves
    // it alone.
    if (DMWANDELN == this)
        DMWANDELN = nullptr;
}

DocumentRulesContext TDMWANDELN::ctx() const
{
    return m_services.context ? m_services.context() : DocumentRulesContext{};
}

// The source follows from the target: a delivery note comes from "B" for purchase and from "N"
// otherwise, "G" comes from "K", and any other target from "L". So ("E", "L") gives "B" and ("V",
// "R") gives "L".
QString TDMWANDELN::QuellArt(const QString& richtung, const QString& zielArt)
{
    const QString z = upper1(zielArt);
    if (z == u"L")
        return upper1(richtung) == u"E" ? QStringLiteral("B") : QStringLiteral("N");
    if (z == u"G")
        return QStringLiteral("K");
    return QStringLiteral("L");
}

// An unknown source adds no source text, and a target other than "R" or "G" is shown as
// Lieferschein.
QString TDMWANDELN::Caption(const QString& richtung, const QString& quellArt, const QString& zielArt)
{
    QString c = QStringLiteral("Belegwandlung ");
    c += upper1(richtung) == u"E" ? QStringLiteral("EK-Beleg von ") : QStringLiteral("VK-Beleg von ");
    const QString q = upper1(quellArt);
    if (q == u"B")
        c += QStringLiteral("Bestellung -> ");
    else if (q == u"L")
        c += QStringLiteral("Lieferschein ->");
    else if (q == u"N")
        c += QStringLiteral("Angebot ->");
    else if (q == u"K")
        c += QStringLiteral("Reklamation ->");
    const QString z = upper1(zielArt);
    c += z == u"R" ? QStringLiteral("Rechnung") : z == u"G" ? QStringLiteral("Gutschrift") : QStringLiteral("Lieferschein");
    return c;
}

// Closed first so that the query runs again with the new parameters; also used after a run to drop
// converted documents from the list.
void TDMWANDELN::BelegListeLesen(const QString& richtung, const QString& quellArt)
{
    Qy_Beleg.Close();
    Qy_Beleg.setParam(QStringLiteral("BelegTyp"), upper1(richtung));
    Qy_Beleg.setParam(QStringLiteral("BelegArt"), upper1(quellArt));
    Qy_Beleg.Open();
}

// The document list opens first because the line and article datasets take their key values from
// it. Tb_AdrArt is opened only for sources "B" and "N", Tb_Pfand only for "N".
void TDMWANDELN::OpenTables(const QString& richtung, const QString& quellArt)
{
    BelegListeLesen(richtung, quellArt);
    Tb_BelegPos.Open();
    Tb_Artikel.Open();
    const QString q = upper1(quellArt);
    if (q == u"B" || q == u"N")
        Tb_AdrArt.Open();
    if (q == u"N")
        Tb_Pfand.Open();
}

void TDMWANDELN::CloseTables()
{
    withTag(QStringLiteral("BW-(3) "), [&] {
        // Dependent datasets close before the ones that lead them.
        for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&Tb_Artikel, &Tb_AdrArt, &Tb_Pfand,
                                                                          &Tb_BelegPos, &Qy_Beleg})
            d->Close();
    });
}

// Expects richtung and quellArt already cut to one capital letter, as Uebernahme does; they are
// compared without conversion. It must see the line before takeOne moves it, while it still
// belongs to the source document.
void TDMWANDELN::bookLine(kh::db::DataSet& line, const QString& richtung, const QString& quellArt)
{
    const QString posart = upper1(f(line, "BP_POSART").asString());
    // Only what the target books: stock-effective article and deposit lines.
    // Later edits and the deletion of the target reverse exactly these.
    if ((posart != u"A" && posart != u"P") || !f(line, "BP_LAGER").asBoolean())
        return;
    if (posart == u"A") {
        // A stock article the line books onto gets the line's data first, as
        // the line post of a document does.
        if (ensureStockArticleRow(m_conn, f(line, "BP_HAUPTARTIKEL").asString().trimmed()))
            fillStockArticle(m_conn, bookingLineOf(line));
    }
    m_procs->SP_SETUPDATEBESTAND(line);
    // An additional booking for sales lines coming from "N", made only for article lines with a
    // non-zero BP_PARTIE and the option switched on.
    if (richtung == u"V" && quellArt == u"N" && posart == u"A" && ctx().ekOption(EkOpt::Partien)
        && f(line, "BP_PARTIE").asInteger() != 0)
        m_procs->SP_SETPARTIEBESTAND(line, f(line, "BP_KART_ANZAHL").asFloat(), f(line, "BP_LMENGE").asFloat(),
                                     f(line, "BP_EINZELPREIS").asCurrency(), f(line, "BP_LWERT").asCurrency(), 0);
}

// Converts one document completely or not at all; an exception leaves before the commit. Skipped
// lets the run go on with the next document, NoNumber ends it.
TDMWANDELN::Unit TDMWANDELN::takeOne(qint64 lfdnr, const DocumentKey& quelle, const QString& zielArt,
                                     const QDate& datum)
{
    const QString busy = QStringLiteral("Beleg %1 gerade in Bearbeitung !").arg(quelle.nummer);
    // Declared before the transaction and so destroyed after it: the lock still holds while the
    // commit or rollback takes place.
    UnitLocks locks(m_conn);
    if (!locks.lockDocument(lfdnr, quelle)) {
        showInformation(busy);
        return Unit::Skipped;
    }
    kh::db::Transaction tx(m_conn, true);
    // A colleague may have taken it over between the list and the lock.
    if (!headerStillIs(m_conn, lfdnr, quelle)) {
        tx.rollback();
        showInformation(busy);
        return Unit::Skipped;
    }
    qint64 neu = 0;
    // Drawn only after the recheck, so a skipped document uses up no number. On failure neu holds
    // the code from which the message is made.
    if (!drawNumber(m_conn, m_services, quelle.richtung, zielArt, neu)) {
        tx.rollback();
        showError(numberRangeMessage(neu));
        return Unit::NoNumber;
    }
    withTag(QStringLiteral("BW-(6) "), [&] {
        const DocumentRulesContext c = ctx();
        kh::db::Table kopf(m_conn, QStringLiteral("BELEG"));
        kopf.setFilterCondition(QStringLiteral("BE_LFDNR = ?"), {lfdnr});
        kopf.Open();
        // Read before the header is changed; lines and header both store it as the date of origin.
        const QDate altDatum = f(kopf, "BE_DATUM").asDate();
        // Only the step to a delivery note's predecessor kinds "N" (sales) and "B" (purchase)
        // books stock. Turning "L" into an invoice just moves the lines.
        const bool books = (quelle.richtung == u"V" && quelle.art == u"N") || (quelle.richtung == u"E" && quelle.art == u"B");
        // Purchase lines keep their dates with general option 18; otherwise
        // every line carries the date of its new document.
        const bool keepDates = quelle.richtung == u"E" && c.stOption(StOpt::EKBelegdatumUebernehmen);

        kh::db::Query lines(m_conn);
        lines.setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = :K AND BP_BELEGART = :A AND "
                                    "BP_BELEGNUMMER = :N ORDER BY BP_POSNR, BP_LFDNUMMER"));
        lines.setParam(QStringLiteral("K"), quelle.richtung);
        lines.setParam(QStringLiteral("A"), quelle.art);
        lines.setParam(QStringLiteral("N"), quelle.nummer);
        lines.Open();
        // All rows are fetched up front because the loop changes BP_BELEGART and BP_BELEGNUMMER,
        // the very columns this query selects by.
        lines.fetchAll();
        const QString move = keepDates
            ? QStringLiteral("UPDATE BELEGPOS SET BP_BELEGNUMMER = ?, BP_BELEGART = ?, BP_URBELEG = ?, BP_URDATUM = ? "
                             "WHERE BP_LFDNUMMER = ?")
            : QStringLiteral("UPDATE BELEGPOS SET BP_BELEGNUMMER = ?, BP_BELEGART = ?, BP_URBELEG = ?, BP_URDATUM = ?, "
                             "BP_DATUM = ? WHERE BP_LFDNUMMER = ?");
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (books)
                bookLine(lines, quelle.richtung, quelle.art);
            // The order must match the placeholders in move: four common values, then the date
            // unless keepDates, and the row key last. That makes five values with kept dates and
            // six without.
            QVariantList p{neu, zielArt, quelle.nummer, altDatum};
            if (!keepDates)
                p << datum;
            p << f(lines, "BP_LFDNUMMER").value();
            m_conn.exec(move, p);
        }
        lines.Close();
        // Uses both keys, since the supplements are filed under the old document and must follow
        // the lines to the new one.
        moveSupplements(m_conn, quelle, DocumentKey{quelle.richtung, zielArt, neu});

        kopf.Edit();
        f(kopf, "BE_URBELEG").setValue(quelle.nummer);
        f(kopf, "BE_URDATUM").setValue(altDatum);
        f(kopf, "BE_NUMMER").setValue(neu);
        f(kopf, "BE_BELEGART").setValue(zielArt);
        // The new document has not been printed yet, so the print mark and date of the source must
        // not carry over.
        f(kopf, "BE_AUSGEDRUCKT").setValue(false);
        f(kopf, "BE_DRUCKDATUM").setNull();
        f(kopf, "BE_DATUM").setValue(datum);
        if (books)
            f(kopf, "BE_LAGER").setValue(true);
        // Applied after number, kind and date are set and before the post, so the rules see the
        // header of the new document.
        applyOpenItemRules(kopf, c);
        kopf.Post();
    });
    tx.commit();
    return Unit::Done;
}

// Answers how many documents were converted; skipped ones do not count. Nothing is touched until
// selection, date and confirmation have passed, and each of these exits returns 0.
int TDMWANDELN::Uebernahme(const QString& richtung, const QString& quellArt, const QString& zielArt,
                           const QList<qint64>& markiert, const QDate& belegdatum, const RunProgress& progress)
{
    if (markiert.isEmpty()) {
        showInformation(QStringLiteral("Wählen Sie einen Beleg aus!"));
        return 0;
    }
    const QDate abg = m_services.abgBis ? m_services.abgBis() : QDate();
    if (!CheckBelegdatum(belegdatum, abg)) {
        showInformation(QStringLiteral("Datum nicht im gültigen Geschäftsjahr"));
        return 0;
    }
    if (!askYesNo(QStringLiteral("Mit der Belegübernahme beginnen ?")))
        return 0;
    const QString r = upper1(richtung);
    const QString q = upper1(quellArt);
    const QString z = upper1(zielArt);
    int taken = 0;
    progress.begin(int(markiert.size()));
    // Runs on both the normal and the failing path, so the progress display always ends and an
    // open list no longer shows what was converted.
    auto finish = [&] {
        progress.end();
        if (Qy_Beleg.Active())
            BelegListeLesen(r, q);
    };
    try {
        for (int i = 0; i < markiert.size(); ++i) {
            const qint64 lfdnr = markiert[i];
            // Read now rather than taken from the list, as the key for the lock and the recheck in
            // takeOne.
            const qint64 nummer = m_conn.selectValue(QStringLiteral("SELECT BE_NUMMER FROM BELEG WHERE BE_LFDNR = ?"), {lfdnr})
                                      .toLongLong();
            if (progress.next(i + 1, QString::number(nummer)))
                break;
            const Unit u = takeOne(lfdnr, DocumentKey{r, q, nummer}, z, belegdatum);
            // The remaining documents would draw from the same number range, so the run stops.
            // Those converted before stay committed.
            if (u == Unit::NoNumber)
                break;
            if (u == Unit::Done)
                ++taken;
        }
    } catch (...) {
        // An error while tidying up is swallowed here, so that the one that stopped the run is the
        // one raised.
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
    return taken;
}

} // namespace kh
