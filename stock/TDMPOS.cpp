/*
 * Serves the lots: an editable, filterable query over PARTIE with sales and purchase lines that
 * follow its current row, and a separate trace query over GETQSSUM. Callers set the public
 * selection values first; statement and parameters are then made from them, in BeforeOpen for the
 * lots and in QsSumOeffnen for the trace. Both uses share Selektion and the two dates, so values
 * set for one are read by the other at its next opening. Applying a filter closes and reopens the
 * lot query, and a flag tells this close from an ordinary one, which switches the filter off.
 */
#include "stock/ListDates.h"
#include "stock/TDMPOS.h"
#include "stock/OPListen.h"
#include "stock/SettledLots.h"

#include "core/base/Currency.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"

namespace kh {

using kh::db::DataSet;

TDMPOS* DMPOS = nullptr;

// The report sources are built on the queries, so the queries must stay declared ahead of them in
// the class: members are initialised in the order of declaration.
TDMPOS::TDMPOS(kh::db::Connection& conn, NummerZiehen nummerZiehen)
    : Qy_Partie(conn)
    , Qy_BelegPosVK(conn)
    , Qy_BelegPosEK(conn)
    , Qy_PAErase(conn)
    , Qy_QsSum(conn)
    , m_srcPartie(Qy_Partie)
    , m_srcPosEK(Qy_BelegPosEK)
    , m_srcPosVK(Qy_BelegPosVK)
    , m_srcQsSum(Qy_QsSum)
{
    Qy_Partie.setName(QStringLiteral("Qy_Partie"));
    Qy_Partie.setSQL(PartieSQL(false));
    Qy_Partie.setRequestLive(true);
    // The statement follows the filter and the order at every opening.
    Qy_Partie.BeforeOpen = [this](DataSet&) {
        Qy_Partie.setSQL(PartieSQL(m_filterAn));
        if (!m_filterAn)
            return;
        // These tests mirror the ones in PartieSQL, so that a parameter is bound exactly when the
        // statement holds it; change both together. With DatumVon alone set, for example, neither
        // :VDATUM nor :BDATUM exists and neither is bound.
        if (DatumVon.isValid() && DatumBis.isValid()) {
            Qy_Partie.setParam(QStringLiteral("VDATUM"), DatumVon);
            Qy_Partie.setParam(QStringLiteral("BDATUM"), DatumBis);
        }
        if (Lieferant != 0)
            Qy_Partie.setParam(QStringLiteral("LIEFERANT"), Lieferant);
        if (!Artikel.isEmpty())
            Qy_Partie.setParam(QStringLiteral("ARTIKEL"), Artikel);
        // Settled and open lots both bind true; the statement for 2 turns the comparison round.
        // Selection 3 compares with a fixed 0 and has no parameter.
        if (Selektion == 1 || Selektion == 2)
            Qy_Partie.setParam(QStringLiteral("ERLEDIGT"), true);
    };
    Qy_Partie.AfterClose = [this](DataSet&) {
        // A close made by partieNeuLesen keeps the filter, any other close drops it, so the next
        // window starts with all lots.
        if (!m_reapplying)
            m_filterAn = false;
    };
    // Lots posted from lot management keep their balances right like every
    // other lot post.
    PartieRegelTags tags;
    tags.nachPost = QStringLiteral("DMPOS-(10) ");
    attachPartieRules(Qy_Partie, std::move(nummerZiehen), tags);

    Qy_BelegPosVK.setName(QStringLiteral("Qy_BelegPosVK"));
    // The left join keeps a line whose address has no row in KUNDEN; its NAME is then null.
    // :PA_NUMMER is filled from the current lot through the master source set below.
    Qy_BelegPosVK.setSQL(QStringList{
        QStringLiteral("SELECT "), QStringLiteral("B.*, "), QStringLiteral("K.KD_NAME1 AS NAME"),
        QStringLiteral("FROM BELEGPOS B"), QStringLiteral("LEFT JOIN KUNDEN K ON (B.BP_ADRESSNR=K.KD_NUMMER)"),
        QStringLiteral("WHERE"), QStringLiteral("B.BP_KENNZEICHEN IN ('V', 'L')"), QStringLiteral("AND B.BP_PARTIE>0"),
        QStringLiteral("AND B.BP_PARTIE=:PA_NUMMER")});
    Qy_BelegPosVK.setMasterSource(&Qy_Partie);

    Qy_BelegPosEK.setName(QStringLiteral("Qy_BelegPosEK"));
    // A header belongs to a line only if number, BP_KENNZEICHEN and BP_BELEGART all agree. The
    // inner join drops a purchase line without such a header.
    Qy_BelegPosEK.setSQL(QStringList{
        QStringLiteral("SELECT "), QStringLiteral("B.*,"), QStringLiteral("K.* "), QStringLiteral("FROM BELEGPOS B"),
        QStringLiteral("INNER JOIN BELEG K ON "), QStringLiteral("("), QStringLiteral("(B.BP_BELEGNUMMER=K.BE_NUMMER) "),
        QStringLiteral("AND (BP_KENNZEICHEN=BE_KENNZEICHEN)"), QStringLiteral("AND (BP_BELEGART=BE_BELEGART)"),
        QStringLiteral(")"), QStringLiteral("WHERE"), QStringLiteral("B.BP_PARTIE=:PA_NUMMER"), QStringLiteral("AND "),
        QStringLiteral("B.BP_KENNZEICHEN = 'E' ")});
    Qy_BelegPosEK.setMasterSource(&Qy_Partie);

    Qy_PAErase.setName(QStringLiteral("Qy_PAErase"));
    Qy_PAErase.setSQL(QStringList{QStringLiteral("DELETE FROM PARTIE"), QStringLiteral("WHERE PA_ERLEDIGT=TRUE")});

    Qy_QsSum.setName(QStringLiteral("Qy_QsSum"));
    // Stands in until QsSumOeffnen writes the statement with ranges and order.
    Qy_QsSum.setSQL(QStringLiteral("SELECT * FROM GETQSSUM"));

    BDEP_PPartie.setSource(&m_srcPartie);
    BDEP_PBelegPosEK.setSource(&m_srcPosEK);
    BDEP_PBelegPosVK.setSource(&m_srcPosVK);
    BDEP_QSSUM.setSource(&m_srcQsSum);
    PipelinesZeigen(false);

    if (!DMPOS)
        DMPOS = this;
}

TDMPOS::~TDMPOS()
{
    if (DMPOS == this)
        DMPOS = nullptr;
}

void TDMPOS::PipelinesAnmelden(report::PipelineSet& set)
{
    for (report::Pipeline* p : {&BDEP_PPartie, &BDEP_PBelegPosEK, &BDEP_PBelegPosVK, &BDEP_QSSUM}) {
        // Removing first makes a repeated call harmless: a pipeline already in the set is
        // replaced, not listed twice.
        set.remove(p);
        set.add(p);
    }
}

void TDMPOS::PipelinesZeigen(bool sichtbar)
{
    for (report::Pipeline* p : {&BDEP_PPartie, &BDEP_PBelegPosEK, &BDEP_PBelegPosVK, &BDEP_QSSUM})
        p->setVisible(sichtbar);
}

QString TDMPOS::PartieSQL(bool gefiltert) const
{
    // Conditions are collected and joined, so any mix of them gives a valid statement. With the
    // filter on, Lieferant 12, Selektion 1 and nothing else set, the result is WHERE PA_LIEFER =
    // :LIEFERANT AND PA_ERLEDIGT = :ERLEDIGT, ordered by PA_NUMMER.
    QStringList sql{QStringLiteral("SELECT * FROM PARTIE")};
    QStringList where;
    if (gefiltert) {
        // Only both dates make a date condition.
        if (DatumVon.isValid() && DatumBis.isValid())
            where << QStringLiteral("PA_EKDATUM BETWEEN :VDATUM AND :BDATUM");
        if (Lieferant != 0)
            where << QStringLiteral("PA_LIEFER = :LIEFERANT");
        if (!Artikel.isEmpty())
            where << QStringLiteral("PA_ARTIKEL = :ARTIKEL");
        switch (Selektion) {
        case 1: where << QStringLiteral("PA_ERLEDIGT = :ERLEDIGT"); break;
        // The null test is needed: in SQL a null flag compared with <> gives unknown, and lots
        // that were never marked would be missing from the open ones.
        case 2: where << QStringLiteral("(PA_ERLEDIGT IS NULL OR PA_ERLEDIGT <> :ERLEDIGT)"); break;
        case 3: where << QStringLiteral("COALESCE(PA_BESTAND, 0) <= 0"); break;
        default: break;
        }
    }
    if (!where.isEmpty())
        sql << QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
    // The lot number as second key gives lots of the same article a fixed order.
    sql << (NachArtikel ? QStringLiteral("ORDER BY PA_ARTIKEL, PA_NUMMER") : QStringLiteral("ORDER BY PA_NUMMER"));
    return sql.join(QLatin1Char('\n'));
}

void TDMPOS::partieNeuLesen()
{
    // With the query closed there is nothing to read again; the filter state set by PartieFilter
    // takes effect at the next opening.
    if (!Qy_Partie.Active())
        return;
    m_reapplying = true;
    try {
        Qy_Partie.Close();
        Qy_Partie.Open();
    } catch (...) {
        // Reset on failure too, otherwise a later ordinary close would be taken for a re-read and
        // leave the filter on.
        m_reapplying = false;
        throw;
    }
    m_reapplying = false;
    Qy_Partie.First();
}

void TDMPOS::PartieFilter(bool an)
{
    m_filterAn = an;
    partieNeuLesen();
}

QStringList TDMPOS::PartiePruefen()
{
    int erledigt = 0, offen = 0, mitBestand = 0, ohneBestand = 0, mitWert = 0, ohneWert = 0;
    // Each lot adds one to each of the three pairs, so each pair sums to the number of lots shown:
    // five lots with two settled give 2 and 3. Negative stock counts as without stock, but a
    // negative sales value counts as with value.
    for (Qy_Partie.First(); !Qy_Partie.Eof(); Qy_Partie.Next()) {
        (Qy_Partie.FieldByName(QStringLiteral("PA_ERLEDIGT")).asBoolean() ? erledigt : offen)++;
        (Qy_Partie.FieldByName(QStringLiteral("PA_BESTAND")).asFloat() > 0 ? mitBestand : ohneBestand)++;
        (Qy_Partie.FieldByName(QStringLiteral("PA_VKWERT")).asCurrency() != kh::Currency() ? mitWert : ohneWert)++;
    }
    Qy_Partie.First();
    QStringList lines{QStringLiteral("Protokoll"), QStringLiteral("----------------")};
    const std::pair<const char*, int> counters[] = {{"Erledigt", erledigt},       {"offen", offen},
                                                    {"Mit Bestand", mitBestand}, {"ohne Bestand", ohneBestand},
                                                    {"Mit VK-Wert", mitWert},     {"ohne VK-Wert", ohneWert}};
    for (const auto& [label, n] : counters)
        lines << QString::fromUtf8(label).leftJustified(20) + QString::number(n);
    return lines;
}

void TDMPOS::AlleKennzeichnen()
{
    kh::db::Connection& conn = *Qy_Partie.connection();
    try {
        // The transaction lives inside the try block, so on an error it has ended before the
        // handler below reads the rows again.
        kh::db::Transaction t(conn);
        for (Qy_Partie.First(); !Qy_Partie.Eof(); Qy_Partie.Next()) {
            // Marking goes through the query row by row, so the lot rules attached to it run for
            // each post, and lots the filter hides stay unmarked.
            Qy_Partie.Edit();
            Qy_Partie.FieldByName(QStringLiteral("PA_ERLEDIGT")).setValue(true);
            Qy_Partie.Post();
        }
        t.commit();
    } catch (...) {
        // The failing row may still be in edit; its change is thrown away before the query is
        // closed for the re-read.
        if (Qy_Partie.isEditing())
            Qy_Partie.Cancel();
        // The rows show what is stored again: nothing marked.
        partieNeuLesen();
        throw;
    }
    Qy_Partie.First();
}

bool TDMPOS::PartieSichtbar(DataSet& partie) const
{
    // Repeats the conditions of PartieSQL for a single row and must agree with them. It tests the
    // selection values whether or not the filter is switched on. A lot without a valid purchase
    // date fails a date range, as a null does with BETWEEN.
    if (DatumVon.isValid() && DatumBis.isValid()) {
        const QDate ek = partie.FieldByName(QStringLiteral("PA_EKDATUM")).asDate();
        if (!ek.isValid() || ek < DatumVon || ek > DatumBis)
            return false;
    }
    if (Lieferant != 0 && partie.FieldByName(QStringLiteral("PA_LIEFER")).asInteger() != Lieferant)
        return false;
    if (!Artikel.isEmpty() && partie.FieldByName(QStringLiteral("PA_ARTIKEL")).asString() != Artikel)
        return false;
    switch (Selektion) {
    case 1: return partie.FieldByName(QStringLiteral("PA_ERLEDIGT")).asBoolean();
    case 2: return !partie.FieldByName(QStringLiteral("PA_ERLEDIGT")).asBoolean();
    case 3: return partie.FieldByName(QStringLiteral("PA_BESTAND")).asFloat() <= 0;
    default: return true;
    }
}

QString TDMPOS::QsSumSQL() const
{
    QStringList lines{
        QStringLiteral("SELECT * FROM GETQSSUM"),
        QStringLiteral("WHERE"),
        QStringLiteral("    EKADRESSNR BETWEEN :EKVON AND :EKBIS"),
        QStringLiteral("AND VKADRESSNR BETWEEN :KDVON AND :KDBIS"),
        QStringLiteral("AND VKARTIKEL  BETWEEN :ARTVON AND :ARTBIS"),
        QStringLiteral("AND VKDATUM    BETWEEN :DATVON AND :DATBIS"),
    };
    static const char* const order[] = {"VKADRESSNR", "EKADRESSNR", "VKARTIKEL", "VKLIEFDAT", "EKLIEFDAT"};
    // Selektion is the index into the list above, so 2 gives ORDER BY VKARTIKEL. The range test
    // keeps other values from reading outside it.
    if (Selektion >= 0 && Selektion <= 4)
        lines << QStringLiteral("ORDER BY ") + QLatin1String(order[Selektion]);
    return lines.join(QLatin1Char('\n'));
}

void TDMPOS::QsSumOeffnen()
{
    // Unlike in the lot filter, all eight limits are bound each time and 0 does not mean any: with
    // LieferantBis left at 0, no supplier above 0 would be found. QsSelektion supplies wide limits
    // for fields left empty.
    Qy_QsSum.Close();
    Qy_QsSum.setSQL(QsSumSQL());
    Qy_QsSum.setParam(QStringLiteral("EKVON"), LieferantVon);
    Qy_QsSum.setParam(QStringLiteral("EKBIS"), LieferantBis);
    Qy_QsSum.setParam(QStringLiteral("KDVON"), KundeVon);
    Qy_QsSum.setParam(QStringLiteral("KDBIS"), KundeBis);
    Qy_QsSum.setParam(QStringLiteral("ARTVON"), ArtikelVon);
    Qy_QsSum.setParam(QStringLiteral("ARTBIS"), ArtikelBis);
    Qy_QsSum.setParam(QStringLiteral("DATVON"), DatumVon);
    Qy_QsSum.setParam(QStringLiteral("DATBIS"), DatumBis);
    Qy_QsSum.Open();
}

void TDMPOS::QsSelektion(QsFelder& felder)
{
    const auto vorgabe = [](QString& feld, const char* leer) {
        // The default goes into the caller's own field, before any check, so the window can show
        // it even if a date is refused afterwards.
        if (feld.trimmed().isEmpty())
            feld = QString::fromLatin1(leer);
    };
    vorgabe(felder.lieferantVon, "0");
    vorgabe(felder.lieferantBis, "99999");
    vorgabe(felder.kundeVon, "0");
    vorgabe(felder.kundeBis, "99999");
    vorgabe(felder.artikelVon, "0");
    vorgabe(felder.artikelBis, "ZZZ");
    const QDate von = listenDatum(felder.datumVon), bis = listenDatum(felder.datumBis);
    const auto zahl = [](const QString& text) {
        bool ok = false;
        // Surrounding blanks are allowed, so " 42 " gives 42; text that is not a whole number
        // raises an error.
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw TaggedError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text.trimmed()));
        return n;
    };
    withTag(QStringLiteral("QS-(2) "), [&] {
        if (!von.isValid() || !bis.isValid())
            throw TaggedError(QStringLiteral("ungültiges Datum"));
        // A trial conversion whose results are dropped. A bad number thus fails here, under the
        // tag and before the first selection value is changed; the assignments below repeat it on
        // text known to convert.
        for (const QString* f : {&felder.lieferantVon, &felder.lieferantBis, &felder.kundeVon, &felder.kundeBis})
            zahl(*f);
    });
    Selektion = felder.sortierung;
    DatumVon = von;
    DatumBis = bis;
    LieferantVon = zahl(felder.lieferantVon);
    LieferantBis = zahl(felder.lieferantBis);
    KundeVon = zahl(felder.kundeVon);
    KundeBis = zahl(felder.kundeBis);
    ArtikelVon = felder.artikelVon.trimmed();
    ArtikelBis = felder.artikelBis.trimmed();
}

qint64 TDMPOS::ErledigteLoeschen()
{
    // The deletion itself is done by eraseSettledLots, on the connection the queries of this
    // module share.
    return eraseSettledLots(*Qy_PAErase.connection());
}

} // namespace kh
