// The document list data module: its datasets, the header and line filters,
// the calculated fields and the deposit lines copied for the print.
#include "documents/TDMBELEG.h"

#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"

#include "core/app/ErrorTags.h"
#include "core/base/Money.h"

namespace kh {

TDMBELEG* DMBELEG = nullptr;

namespace {

// The name goes in as Latin-1, so only plain column names may be passed.
kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// The header's calculated fields, filled by UpdateCalcWerte.
constexpr const char* kHeaderCalcFields[] = {"BE_STEUER1", "BE_STEUER2", "BE_STEUER3",    "BE_STEUER4",
                                             "BE_STGESAMT", "BE_ERLOES", "BE_BRUTTO_EUR", "BE_ERLPROZ"};

} // namespace

// Builds the text and the bound values side by side: each "?" added to parts needs its value
// appended to c.params at the same point, because they are matched by position. With direction
// "V", type "R" and only a to-date set, the result is "BE_KENNZEICHEN = ? AND BE_BELEGART = ? AND
// BE_DATUM <= ?" with three values.
SqlCondition belegListenBedingung(const BelegListenFilter& filter)
{
    SqlCondition c;
    QStringList parts{QStringLiteral("BE_KENNZEICHEN = ?"), QStringLiteral("BE_BELEGART = ?")};
    c.params << filter.richtung << filter.belegArt;
    // A null from-date is the earliest date: no lower limit; a null to-date
    // lies before every document.
    if (!filter.datumVon.isNull()) {
        parts << QStringLiteral("BE_DATUM >= ?");
        c.params << filter.datumVon;
    }
    // "1 = 0" carries no placeholder, so no value is appended here.
    if (filter.datumBis.isNull()) {
        parts << QStringLiteral("1 = 0");
    } else {
        parts << QStringLiteral("BE_DATUM <= ?");
        c.params << filter.datumBis;
    }
    if (filter.nurUngedruckt) {
        // A header never marked counts as unprinted.
        parts << QStringLiteral("(BE_AUSGEDRUCKT IS NULL OR BE_AUSGEDRUCKT = ?)");
        c.params << false;
    }
    const QString adresse = filter.adressNr.trimmed();
    if (!adresse.isEmpty()) {
        bool ok = false;
        // The whole text must be a number: " 120 " is trimmed and becomes 120, while "120a" leaves
        // ok false and selects nothing.
        const qint64 nummer = adresse.toLongLong(&ok);
        if (ok) {
            parts << QStringLiteral("BE_ADRESSNR = ?");
            c.params << nummer;
        } else {
            // Text that names no address chooses no document (never all of them).
            parts << QStringLiteral("1 = 0");
        }
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

// The setup methods install handlers that capture this, so the module has to stay at its address;
// the class is not copyable for that reason. The context function is stored and not evaluated
// here, so changed options reach later calculations.
TDMBELEG::TDMBELEG(kh::db::Connection& conn, std::function<DocumentRulesContext()> context)
    : TB_Beleg(conn, QStringLiteral("BELEG"))
    , TB_BELEGPOS(conn, QStringLiteral("BELEGPOS"))
    , Tb_Kunden(conn, QStringLiteral("KUNDEN"))
    , Tb_Lieferant(conn, QStringLiteral("LIEFER"))
    , Tb_Pfand(conn, QStringLiteral("PFANDART"))
    , Tb_AdrPfand(conn, QStringLiteral("ADRARTIKEL"))
    , Qy_BelegPosPF(conn)
    , Tb_Auftrag(conn, QStringLiteral("AUFTRAG"))
    , Qy_OPListe(conn)
    , Tb_BelegZ(conn, QStringLiteral("BELEGZ"))
    , TB_ArtikelBeleg(conn, QStringLiteral("ARTIKEL"))
    , m_context(std::move(context))
{
    setupHeader();
    setupLines();
    setupOthers();
}

TDMBELEG::~TDMBELEG()
{
    // Only the module that is registered clears the global pointer; destroying a second instance
    // leaves it alone.
    if (DMBELEG == this)
        DMBELEG = nullptr;
}

DocumentRulesContext TDMBELEG::ctx() const
{
    // Without a context function the calculations run on a default-constructed context.
    return m_context ? m_context() : DocumentRulesContext{};
}

// The header is the master of most other datasets here. Its filter is rebuilt at each open from
// m_belegFilter and Filter, so new filter values have no effect on a table that is already open
// until SetBelegFilter re-opens it.
void TDMBELEG::setupHeader()
{
    TB_Beleg.setName(QStringLiteral("TB_Beleg"));
    TB_Beleg.setIndexFieldNames(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"));
    for (const char* n : kHeaderCalcFields)
        TB_Beleg.addCalculatedField(QString::fromLatin1(n), kh::db::FieldType::Currency);
    TB_Beleg.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
    TB_Beleg.BeforeOpen = [this](kh::db::DataSet&) {
        if (m_belegFilter) {
            const SqlCondition c = belegListenBedingung(Filter);
            TB_Beleg.setFilterCondition(c.sql, c.params);
        } else {
            // An empty condition removes the one left by an earlier open.
            TB_Beleg.setFilterCondition(QString());
        }
    };
    // An ordinary close also switches the filter off, so the next open shows all headers unless
    // SetBelegFilter(true) is called again. The close inside SetBelegFilter is exempt through
    // m_reapplying; otherwise the flag would be lost between its Close and Open.
    TB_Beleg.AfterClose = [this](kh::db::DataSet&) {
        if (m_reapplying)
            return;
        m_belegFilter = false;
        TB_Beleg.setFilterCondition(QString());
    };
    TB_Beleg.AfterPost = [](kh::db::DataSet& ds) {
        withTag(QStringLiteral("DMBE-(1) "), [&] { ds.connection()->flush(); });
    };
    // The deposit-line copy follows the header while both tables are open.
    TB_Beleg.AfterScroll = [this](kh::db::DataSet&) {
        // While either table is closed the copy is skipped, so scrolling through headers does not
        // depend on the print table being in use.
        if (MT_belegPosPF.Active() && TB_BELEGPOS.Active())
            CopyBelegPosPFToMT();
    };
}

// The lines follow the header by direction, type and number, and the article in turn follows the
// current line. The deposit query reads the same document on its own, so it does not depend on the
// line filter.
void TDMBELEG::setupLines()
{
    TB_BELEGPOS.setName(QStringLiteral("TB_BELEGPOS"));
    TB_BELEGPOS.setIndexFieldNames(QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    TB_BELEGPOS.setMasterSource(&TB_Beleg, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    // The calculated line fields are set up before each open and cleared after each close; the two
    // handlers belong together.
    TB_BELEGPOS.BeforeOpen = [](kh::db::DataSet& bp) { AddCalcFieldPos(bp); };
    TB_BELEGPOS.AfterClose = [](kh::db::DataSet& bp) {
        bp.setFiltered(false);
        ClearCalcFieldPos(bp);
    };
    TB_BELEGPOS.AfterPost = [](kh::db::DataSet& ds) {
        withTag(QStringLiteral("DMBE-(4) "), [&] { ds.connection()->flush(); });
    };
    TB_BELEGPOS.OnCalcFields = [this](kh::db::DataSet& bp) { UpdatePosCalcWerte(bp, TB_Beleg, ctx()); };
    // The predicate takes effect only while SetPosFilter has filtering on. It compares the first
    // letter in upper case, so "p" is hidden like "P", and a blank kind stays visible.
    TB_BELEGPOS.OnFilterRecord = [](kh::db::DataSet& bp) {
        return f(bp, "BP_POSART").asString().left(1).toUpper() != QLatin1String("P");
    };

    Qy_BelegPosPF.setName(QStringLiteral("Qy_BelegPosPF"));
    // Tax and gross of a line are no stored columns: they are calculated
    // from the stored net and rate, as on the line table.
    Qy_BelegPosPF.setSQL(QStringList{
        QStringLiteral("SELECT"), QStringLiteral("BP_HAUPTARTIKEL,"), QStringLiteral("BP_PFANDNR,"),
        QStringLiteral("BP_BEZEICHNUNG,"), QStringLiteral("BP_KART_ANZAHL,"), QStringLiteral("BP_EINZELPREIS,"),
        QStringLiteral("BP_MENGE,"), QStringLiteral("BP_STSATZ,"), QStringLiteral("BP_NETTO"),
        QStringLiteral("FROM BELEGPOS"), QStringLiteral("WHERE"), QStringLiteral("(BP_KENNZEICHEN =:BE_KENNZEICHEN)"),
        QStringLiteral("AND"), QStringLiteral("(BP_BELEGART =:BE_BELEGART)"), QStringLiteral("AND"),
        QStringLiteral("(BP_BELEGNUMMER =:BE_NUMMER)"), QStringLiteral("AND"), QStringLiteral("(BP_POSART='P')"),
        QStringLiteral("ORDER BY BP_HAUPTARTIKEL")});
    Qy_BelegPosPF.addCalculatedField(QStringLiteral("BP_MWST"), kh::db::FieldType::Currency);
    Qy_BelegPosPF.addCalculatedField(QStringLiteral("BP_BRUTTO"), kh::db::FieldType::Currency);
    Qy_BelegPosPF.OnCalcFields = [](kh::db::DataSet& q) {
        const kh::db::Field& netto = f(q, "BP_NETTO");
        // Without a net amount there is nothing to calculate, and the two calculated fields are
        // not set.
        if (netto.isNull())
            return;
        // The printed deposit line's tax comes from the one VAT rule, so
        // that its cents agree with the header's.
        const kh::Currency n = netto.asCurrency();
        const kh::Currency mwst = kh::vatOf(n, f(q, "BP_STSATZ").asFloat());
        f(q, "BP_MWST").setAsCurrency(mwst);
        f(q, "BP_BRUTTO").setAsCurrency(n + mwst);
    };
    // No field list is given: the parameters in the SQL carry the names of the header's fields.
    Qy_BelegPosPF.setMasterSource(&TB_Beleg);

    TB_ArtikelBeleg.setName(QStringLiteral("TB_ArtikelBeleg"));
    TB_ArtikelBeleg.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    TB_ArtikelBeleg.setMasterSource(&TB_BELEGPOS, QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER"));
}

// Most of these tables follow the header's current row: the accounts by its address, the order by
// BE_URAUFTRAG, the supplement by the full document key. Customers, suppliers and deposit types
// are not linked and have to be positioned by whoever uses them.
void TDMBELEG::setupOthers()
{
    Tb_Kunden.setName(QStringLiteral("Tb_Kunden"));
    // A filter set by a user of the table ends with the close and does not carry over to the next
    // open.
    Tb_Kunden.AfterClose = [](kh::db::DataSet& ds) { ds.setFiltered(false); };
    Tb_Lieferant.setName(QStringLiteral("Tb_Lieferant"));
    Tb_Lieferant.AfterClose = [](kh::db::DataSet& ds) { ds.setFiltered(false); };
    Tb_Pfand.setName(QStringLiteral("Tb_Pfand"));

    Tb_AdrPfand.setName(QStringLiteral("Tb_AdrPfand"));
    Tb_AdrPfand.setIndexFieldNames(QStringLiteral("AA_ADRNR"));
    Tb_AdrPfand.setMasterSource(&TB_Beleg, QStringLiteral("BE_ADRESSNR"), QStringLiteral("AA_ADRNR"));
    // Only the customer's exchange-container accounts.
    Tb_AdrPfand.setFilterCondition(QStringLiteral("AA_ART = ? AND AA_TYP = ? AND AA_TAUSCHOK = ?"),
                                   {QStringLiteral("P"), QStringLiteral("K"), true});

    Tb_Auftrag.setName(QStringLiteral("Tb_Auftrag"));
    Tb_Auftrag.setIndexFieldNames(QStringLiteral("AU_NR"));
    Tb_Auftrag.setMasterSource(&TB_Beleg, QStringLiteral("BE_URAUFTRAG"), QStringLiteral("AU_NR"));

    Qy_OPListe.setName(QStringLiteral("Qy_OPListe"));
    // The link by the header's address is written as a parameter.
    Qy_OPListe.setSQL(QStringList{QStringLiteral("SELECT * FROM OPLISTE"), QStringLiteral("WHERE BE_KENNZEICHEN='V'"),
                                  QStringLiteral("AND BE_BELEGART ='R'"), QStringLiteral("AND BE_ADRESSNR=:BE_ADRESSNR"),
                                  QStringLiteral("ORDER BY BE_ADRESSNR")});
    Qy_OPListe.setMasterSource(&TB_Beleg);

    // Numbers repeat across document types, so the supplement follows the type as well.
    Tb_BelegZ.setName(QStringLiteral("Tb_BelegZ"));
    Tb_BelegZ.setIndexName(QStringLiteral("PRIMARY"));
    // The field pairs match by position: BE_KENNZEICHEN with BEZ_ART, BE_BELEGART with BEZ_BTYP,
    // BE_NUMMER with BEZ_NUMMER. A changed order on one side would link the wrong columns.
    Tb_BelegZ.setMasterSource(&TB_Beleg, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                              QStringLiteral("BEZ_ART;BEZ_BTYP;BEZ_NUMMER"));

    MT_belegPosPF.setName(QStringLiteral("MT_belegPosPF"));
}

// On a closed table this only stores the flag, which BeforeOpen reads at the next open. An open
// table is closed and opened again, because the condition is set only in BeforeOpen.
void TDMBELEG::SetBelegFilter(bool on)
{
    m_belegFilter = on;
    if (!TB_Beleg.Active())
        return;
    // Has to be set before Close, whose AfterClose handler would otherwise switch the filter off
    // again.
    m_reapplying = true;
    try {
        TB_Beleg.Close();
        TB_Beleg.Open();
    } catch (...) {
        // Reset on failure too; a flag left set would make later ordinary closes keep the filter.
        m_reapplying = false;
        throw;
    }
    m_reapplying = false;
    TB_Beleg.First();
}

void TDMBELEG::SetPosFilter(bool on)
{
    TB_BELEGPOS.setFiltered(on);
}

// Runs on request and from the header's AfterScroll. The source is the line table as it currently
// stands, so SetPosFilter(true), which hides kind "P", also affects what can be copied.
void TDMBELEG::CopyBelegPosPFToMT()
{
    copyDepositLinesToMemTable(TB_BELEGPOS, MT_belegPosPF,
                               {QStringLiteral("BP_POSART"), QStringLiteral("BP_HAUPTARTIKEL"),
                                QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("BP_KART_ANZAHL"),
                                QStringLiteral("BP_EINZELPREIS"), QStringLiteral("BP_NETTO")});
}

} // namespace kh
