// The payments data module: its datasets, the open-items conditions, the
// dunning copy and the payment-media selection.
#include "documentflow/TDMOP.h"

#include "documents/rules/DocumentLocks.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"

namespace kh {

TDMOP* DMOP = nullptr;

namespace {

// Gives the error tag of this module: "26" becomes DOP-(26).
QString tag(const char* n)
{
    return QStringLiteral("DOP-(%1)").arg(QLatin1String(n));
}

// Handler for the Before events: the exception stops the insert, edit or deletion before it
// begins.
void refuse(kh::db::DataSet&)
{
    throw kh::db::Abort();
}

// The earliest and latest dates a bound may stand for when none is given.
const QDate kKleinstesDatum(1, 1, 1);
const QDate kGroesstesDatum(9999, 12, 31);

} // namespace

// The setup runs in the body, when all members exist: setupAdressen refers to the payment tables,
// and setupBelege reads the two due dates for its condition. The setup only configures the
// datasets; opening them is left to the Open methods and the list loaders.
TDMOP::TDMOP(kh::db::Connection& conn, PaymentModuleServices services)
    : Tb_Kunden(conn, QStringLiteral("KUNDEN"))
    , Tb_Liefer(conn, QStringLiteral("LIEFER"))
    , Tb_BelegK(conn, QStringLiteral("BELEG"))
    , Tb_BelegL(conn, QStringLiteral("BELEG"))
    , Tb_ZahlungK(conn, QStringLiteral("ZAHLUNGEN"))
    , Tb_ZahlungL(conn, QStringLiteral("ZAHLUNGEN"))
    , Qy_FAELLIG(conn)
    , Qy_ZTDruck(conn)
    , Qy_Hausbank(conn)
    , BDEPAdresse(QStringLiteral("BDEPKunden"))
    , BDEPZahlungen(QStringLiteral("BDEPZahlungen"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_faelligK(QDate::currentDate())
    , m_faelligL(QDate::currentDate())
    , m_belegZuZahlung(conn)
    , m_belegSperre(conn)
{
    setupAdressen();
    setupBelege(Tb_BelegK, Tb_Kunden, QStringLiteral("V"), "22");
    setupBelege(Tb_BelegL, Tb_Liefer, QStringLiteral("E"), "22");
    setupZahlungen(Tb_ZahlungK, QStringLiteral("K"), Tb_Kunden, "26");
    setupZahlungen(Tb_ZahlungL, QStringLiteral("L"), Tb_Liefer, "26");
    setupAbfragen();
}

TDMOP::~TDMOP()
{
    // Only the instance the global pointer refers to clears it, so destroying another one leaves
    // the running module reachable.
    if (DMOP == this)
        DMOP = nullptr;
}

// Without the service a default context is used, because calling an empty std::function would
// throw.
DocumentRulesContext TDMOP::ctx() const
{
    return m_services.context ? m_services.context() : DocumentRulesContext{};
}

void TDMOP::setupAdressen()
{
    Tb_Kunden.setName(QStringLiteral("Tb_Kunden"));
    Tb_Kunden.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
    Tb_Liefer.setName(QStringLiteral("Tb_Liefer"));
    Tb_Liefer.setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    // Read-only here: suppliers are kept in the master data.
    Tb_Liefer.BeforeInsert = refuse;
    Tb_Liefer.BeforeEdit = refuse;
    Tb_Liefer.BeforeDelete = refuse;
    m_srcKunden = std::make_unique<kh::report::DataSetSource>(Tb_Kunden);
    m_srcLiefer = std::make_unique<kh::report::DataSetSource>(Tb_Liefer);
    m_srcZahlungK = std::make_unique<kh::report::DataSetSource>(Tb_ZahlungK);
    m_srcZahlungL = std::make_unique<kh::report::DataSetSource>(Tb_ZahlungL);
    BDEPAdresse.setVisible(false);
    BDEPZahlungen.setVisible(false);
    // The account statement starts out bound to the customers; KontoauszugBinden(false) switches
    // it to the suppliers.
    KontoauszugBinden(true);
}

// Limits the table to the unpaid documents of the kinds R and G that are due. A paid flag that is
// null counts as unpaid. The due date is inclusive: a document due on the given day is in, one due
// a day later is not, and one without a due date never matches. An invalid date stands for today.
void TDMOP::applyOpenItemsCondition(kh::db::Table& t, const QString& kennzeichen, const QDate& faellig)
{
    // A condition of the statement on the address index, with its values
    // bound: the rows come from the index and are never all read to be
    // sorted out one by one.
    t.setFilterCondition(QStringLiteral("BE_KENNZEICHEN = ? AND BE_BELEGART IN ('R', 'G')"
                                        " AND (BE_ZAHLUNG IS NULL OR BE_ZAHLUNG = ?) AND BE_FALLDAT <= ?"),
                         {kennzeichen, false, faellig.isValid() ? faellig : QDate::currentDate()});
}

// Serves both sides: "V" ties the table to the customers, any other value to the suppliers. The
// rows follow the current address through BE_ADRESSNR, so the address table has to stand on the
// wanted row.
void TDMOP::setupBelege(kh::db::Table& t, kh::db::Table& adresse, const QString& kennzeichen, const char* tagPost)
{
    t.setName(kennzeichen == u"V" ? QStringLiteral("Tb_BelegK") : QStringLiteral("Tb_BelegL"));
    t.setIndexName(QStringLiteral("IND_BE_ADRESSNR"));
    t.setMasterSource(&adresse, kennzeichen == u"V" ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"),
                      QStringLiteral("BE_ADRESSNR"));
    applyOpenItemsCondition(t, kennzeichen, kennzeichen == u"V" ? m_faelligK : m_faelligL);
    // Documents can be edited here but not added.
    t.BeforeInsert = refuse;
    // Whatever is stored through the open items keeps the open amount in
    // step with the sums; a paid flag set or cleared by hand in this edit stays.
    t.AfterEdit = [this](kh::db::DataSet& ds) {
        // Both document tables share this map, hence the dataset's address as the key. The value
        // is the paid flag before the user touches the row.
        m_bezahltBeimEdit[&ds] = ds.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean();
    };
    t.BeforePost = [this](kh::db::DataSet& ds) {
        withTag(tag("20"), [&] {
            kh::db::Field& bezahlt = ds.FieldByName(QStringLiteral("BE_ZAHLUNG"));
            const bool vorher = bezahlt.asBoolean();
            // True when the flag differs from its value at the start of the edit. Say it was false
            // and the user set it: vorher is true, the remembered value false, so the user's
            // choice is kept whatever updateOpenAmount returns.
            const bool vonHand = ds.State() == kh::db::DataSetState::Edit && m_bezahltBeimEdit.value(&ds) != vorher;
            // Called in either case, so the open amount is brought up to date even when the flag
            // was set by hand. An empty result leaves the flag as it is.
            const std::optional<bool> erledigt = updateOpenAmount(ds, ctx());
            // Written back explicitly, so the user's value stands regardless of what the call
            // above did to the row.
            if (vonHand)
                bezahlt.setValue(vorher);
            else if (erledigt)
                bezahlt.setValue(*erledigt);
        });
    };
    const QString flushTag = tag(tagPost);
    // Inside a transaction the flush is left out, since the post is not final until whoever began
    // that transaction commits it. The tag is captured by value because the handler runs long
    // after this method has returned.
    t.AfterPost = [this, flushTag](kh::db::DataSet&) {
        if (!m_conn.inTransaction())
            withTag(flushTag, [&] { m_conn.flush(); });
    };
}

// Both sides share the table ZAHLUNGEN. The condition on ZA_ART keeps them apart, and new rows are
// initialised with the same art so that they belong to the side they were entered on.
void TDMOP::setupZahlungen(kh::db::Table& t, const QString& art, kh::db::Table& adresse, const char* tagPost)
{
    t.setName(art == u"K" ? QStringLiteral("Tb_ZahlungK") : QStringLiteral("Tb_ZahlungL"));
    t.setIndexName(QStringLiteral("ADRESSBELEG"));
    t.setMasterSource(&adresse, art == u"K" ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"),
                      QStringLiteral("ZA_ADRESSNR"));
    t.setFilterCondition(QStringLiteral("ZA_ART = ?"), {art});
    t.OnNewRecord = [this, art](kh::db::DataSet& ds) {
        GB_INITZAHLUNG(ds, art, m_services.defaults ? m_services.defaults() : RecordDefaultsContext{});
    };
    // The first hook runs while the payment row can still be read, the second once it is gone.
    t.BeforeDelete = [this](kh::db::DataSet& ds) { beforePaymentDelete(ds); };
    t.AfterDelete = [this](kh::db::DataSet& ds) { afterPaymentDelete(ds); };
    const QString flushTag = tag(tagPost);
    t.AfterPost = [this, flushTag](kh::db::DataSet&) {
        if (!m_conn.inTransaction())
            withTag(flushTag, [&] { m_conn.flush(); });
    };
}

void TDMOP::setupAbfragen()
{
    Qy_FAELLIG.setName(QStringLiteral("Qy_FAELLIG"));
    Qy_FAELLIG.setSQL(QStringList{
        QStringLiteral("SELECT BE_NUMMER, BE_DATUM, BE_FALLDAT, BE_NAME1, BE_PLZ, BE_ORT, BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZB, BE_ZBTAGE"),
        QStringLiteral("FROM BELEG"),
        QStringLiteral("WHERE BE_KENNZEICHEN = :KZ AND BE_BELEGART = 'R' AND BE_FALLDAT <= :FAELLIG"),
        QStringLiteral("AND BE_ZAHLUNG = FALSE"),
        QStringLiteral("ORDER BY BE_FALLDAT"),
    });
    Qy_FAELLIG.setParam(QStringLiteral("KZ"), QStringLiteral("V"));
    // A preset with the day on which the module was created; another due date has to be set before
    // the query is opened.
    Qy_FAELLIG.setParam(QStringLiteral("FAELLIG"), QDate::currentDate());

    Qy_Hausbank.setName(QStringLiteral("Qy_Hausbank"));
    Qy_Hausbank.setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART='HB' ORDER BY KH_IND1"));

    Qy_ZTDruck.setName(QStringLiteral("Qy_ZTDruck"));
    // All five ranges must hold at once, and a row with null in one of these columns drops out.
    // The parameters get their values in ZTDruckOeffnen.
    Qy_ZTDruck.setSQL(QStringList{
        QStringLiteral("SELECT * FROM ZTDRUCK"),
        QStringLiteral("WHERE  ZA_ADRESSNR BETWEEN :VAdresse And :BAdresse"),
        QStringLiteral("AND ZA_BELEGDATUM BETWEEN :VBDatum And :BBDatum"),
        QStringLiteral("AND ZA_DATUM BETWEEN :VDatum And :BDatum"),
        QStringLiteral("AND ZA_FALLDAT BETWEEN :VFall And :BFall"),
        QStringLiteral("AND ZA_ZAHLNR  BETWEEN :VZahl And :BZahl"),
        QStringLiteral("ORDER BY ZA_FALLDAT"),
    });
    MD_ZAHLUNGEN.setName(QStringLiteral("MD_ZAHLUNGEN"));
    // Takes effect only while filtering is switched on, which ZTDruckNurMarkierte does.
    MD_ZAHLUNGEN.OnFilterRecord = [](kh::db::DataSet& ds) {
        return ds.FieldByName(QStringLiteral("KZ")).asBoolean();
    };
    MD_MAHNUNG.setName(QStringLiteral("MD_MAHNUNG"));

    m_belegZuZahlung.setSQL(QStringList{
        QStringLiteral("SELECT * FROM BELEG"),
        QStringLiteral("WHERE BE_KENNZEICHEN = :KZ AND BE_BELEGART = :ART AND BE_NUMMER = :NR AND BE_ADRESSNR = :ADR"),
    });
    m_belegZuZahlung.setRequestLive(true);
    // Copies the statement, so it must come after the setSQL above. The two queries share the
    // text, but each has its own parameters and cursor.
    m_belegSperre.setSQL(m_belegZuZahlung.SQL());
    m_belegSperre.setRequestLive(true);
}

// The date is kept in the module as well as in the condition, with an invalid one already replaced
// by today.
void TDMOP::setFaelligK(const QDate& datum)
{
    m_faelligK = datum.isValid() ? datum : QDate::currentDate();
    applyOpenItemsCondition(Tb_BelegK, QStringLiteral("V"), m_faelligK);
}

void TDMOP::setFaelligL(const QDate& datum)
{
    m_faelligL = datum.isValid() ? datum : QDate::currentDate();
    applyOpenItemsCondition(Tb_BelegL, QStringLiteral("E"), m_faelligL);
}

// The address table opens first, because the documents and payments take their key from its
// current row. CloseKunden goes the opposite way, so the details never outlive their master.
void TDMOP::OpenKunden()
{
    Tb_Kunden.Open();
    Tb_BelegK.Open();
    Tb_ZahlungK.Open();
}

void TDMOP::CloseKunden()
{
    Tb_ZahlungK.Close();
    Tb_BelegK.Close();
    Tb_Kunden.Close();
}

// Same order as for the customers: master first, details after it.
void TDMOP::OpenLieferanten()
{
    Tb_Liefer.Open();
    Tb_BelegL.Open();
    Tb_ZahlungL.Open();
}

void TDMOP::CloseLieferanten()
{
    Tb_ZahlungL.Close();
    Tb_BelegL.Close();
    Tb_Liefer.Close();
}

// Address and payments are switched together; otherwise a statement would list one side's payments
// under the other side's address. Only the pointers change, and the module keeps owning all four
// sources.
void TDMOP::KontoauszugBinden(bool kunden)
{
    BDEPAdresse.setSource(kunden ? m_srcKunden.get() : m_srcLiefer.get());
    BDEPAdresse.setUserName(kunden ? QStringLiteral("BDEPKunden") : QStringLiteral("BDEPLieferant"));
    BDEPZahlungen.setSource(kunden ? m_srcZahlungK.get() : m_srcZahlungL.get());
}

// Copies the open items as currently limited into the memory table MD_MAHNUNG. The structure is
// rebuilt on each call, so it follows the columns of the open items, and earlier contents are
// lost.
void TDMOP::MahnListeLaden()
{
    withTag(tag("32"), [&] {
        MD_MAHNUNG.Close();
        MD_MAHNUNG.clearFields();
        if (!Tb_BelegK.Active())
            Tb_BelegK.Open();
        // Every column of the open items but the first, the row number.
        for (int i = 1; i < Tb_BelegK.fieldCount(); ++i) {
            const kh::db::Field& fd = Tb_BelegK.fields(i);
            MD_MAHNUNG.addField(fd.name(), fd.type(), fd.size(), fd.decimals());
        }
        std::vector<QVariantList> rows;
        // The loop below moves the cursor through the whole table, so the current row is
        // remembered. A number of 0 or less means there was no current row, and nothing is
        // restored.
        const int merk = Tb_BelegK.RecNo();
        {
            // Keeps attached views from following each step of the loop. The inner block ends this
            // only after the old row has been restored.
            kh::db::ControlsDisabled still(Tb_BelegK);
            for (Tb_BelegK.First(); !Tb_BelegK.Eof(); Tb_BelegK.Next()) {
                QVariantList row;
                // Starts at 1 like the field loop above, so each value meets its field: column 1
                // of the source becomes column 0 of the copy.
                for (int i = 1; i < Tb_BelegK.fieldCount(); ++i)
                    row << Tb_BelegK.fields(i).value();
                rows.push_back(row);
            }
            if (merk > 0)
                Tb_BelegK.setRecNo(merk);
        }
        MD_MAHNUNG.setInitialRows(std::move(rows));
        MD_MAHNUNG.Open();
    });
}

// Runs the payment-media query with the limits in ZT and copies the result into MD_ZAHLUNGEN,
// where the print mark KZ can be changed without touching the database. Calling it again discards
// the marks set so far.
void TDMOP::ZTDruckOeffnen()
{
    withTag(tag("28"), [&] {
        MD_ZAHLUNGEN.Close();
        Qy_ZTDruck.Close();
        // A missing date limit becomes the far end of the calendar, so BETWEEN needs no special
        // case: with only the upper limit given, everything up to that day is found.
        const auto von = [](const QDate& d) { return d.isValid() ? d : kKleinstesDatum; };
        const auto bis = [](const QDate& d) { return d.isValid() ? d : kGroesstesDatum; };
        // Number limits are passed on unchanged, without the open ends the dates have: 0 to 0
        // finds address 0 alone.
        Qy_ZTDruck.setParam(QStringLiteral("VAdresse"), ZT.vonAdresse);
        Qy_ZTDruck.setParam(QStringLiteral("BAdresse"), ZT.bisAdresse);
        Qy_ZTDruck.setParam(QStringLiteral("VBDatum"), von(ZT.vonBelegdatum));
        Qy_ZTDruck.setParam(QStringLiteral("BBDatum"), bis(ZT.bisBelegdatum));
        Qy_ZTDruck.setParam(QStringLiteral("VDatum"), von(ZT.vonZahldatum));
        Qy_ZTDruck.setParam(QStringLiteral("BDatum"), bis(ZT.bisZahldatum));
        Qy_ZTDruck.setParam(QStringLiteral("VFall"), von(ZT.vonFaellig));
        Qy_ZTDruck.setParam(QStringLiteral("BFall"), bis(ZT.bisFaellig));
        Qy_ZTDruck.setParam(QStringLiteral("VZahl"), ZT.vonZahlart);
        Qy_ZTDruck.setParam(QStringLiteral("BZahl"), ZT.bisZahlart);
        Qy_ZTDruck.Open();
        // The working copy takes the query's structure; the print mark is a
        // flag whatever type the engine reports for a constant column.
        MD_ZAHLUNGEN.clearFields();
        for (int i = 0; i < Qy_ZTDruck.fieldCount(); ++i) {
            const kh::db::Field& fd = Qy_ZTDruck.fields(i);
            // The name is compared without regard to case, but the copy always calls the column KZ
            // and makes it a Boolean.
            const bool mark = fd.name().compare(QLatin1String("KZ"), Qt::CaseInsensitive) == 0;
            MD_ZAHLUNGEN.addField(mark ? QStringLiteral("KZ") : fd.name(), mark ? kh::db::FieldType::Boolean : fd.type(),
                                  fd.size(), fd.decimals());
        }

        std::vector<QVariantList> rows;
        for (Qy_ZTDruck.First(); !Qy_ZTDruck.Eof(); Qy_ZTDruck.Next()) {
            QVariantList row;
            for (int i = 0; i < Qy_ZTDruck.fieldCount(); ++i) {
                const kh::db::Field& fd = Qy_ZTDruck.fields(i);
                // The value is converted along with the type, so the mark arrives as the Boolean
                // its field was declared as.
                row << (fd.name().compare(QLatin1String("KZ"), Qt::CaseInsensitive) == 0 ? QVariant(fd.asBoolean()) : fd.value());
            }
            rows.push_back(row);
        }
        MD_ZAHLUNGEN.setInitialRows(std::move(rows));
        MD_ZAHLUNGEN.Open();
        // The amount shows as an amount wherever the working copy is shown.
        if (kh::db::Field* betrag = MD_ZAHLUNGEN.FindField(QStringLiteral("ZA_ZAHLBETRAG")))
            betrag->setDisplayFormat(QStringLiteral("#,##0.00"));
    });
}

// The unmarked rows are only hidden; switching the filter off brings them back with their marks
// unchanged.
void TDMOP::ZTDruckNurMarkierte(bool on)
{
    MD_ZAHLUNGEN.setFiltered(on);
}

} // namespace kh
