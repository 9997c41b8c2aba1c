#include "stock/TDMPOS.h"
#include "stock/SettledLots.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"

namespace kh {

using kh::db::DataSet;

TDMPOS* DMPOS = nullptr;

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
    Qy_Partie.setSQL(QStringLiteral("SELECT * FROM PARTIE ORDER BY PA_NUMMER"));
    Qy_Partie.setRequestLive(true);
    Qy_Partie.OnFilterRecord = [this](DataSet& ds) { return PartieSichtbar(ds); };
    Qy_Partie.AfterClose = [](DataSet& ds) { ds.setFiltered(false); };
    // Lots posted from lot management keep their balances right like every
    // other lot post.
    PartieRegelTags tags;
    tags.nachPost = QStringLiteral("DMPOS-(10) ");
    attachPartieRules(Qy_Partie, std::move(nummerZiehen), tags);

    Qy_BelegPosVK.setName(QStringLiteral("Qy_BelegPosVK"));
    Qy_BelegPosVK.setSQL(QStringList{
        QStringLiteral("SELECT "), QStringLiteral("B.*, "), QStringLiteral("K.KD_NAME1 AS NAME"),
        QStringLiteral("FROM BELEGPOS B"), QStringLiteral("LEFT JOIN KUNDEN K ON (B.BP_ADRESSNR=K.KD_NUMMER)"),
        QStringLiteral("WHERE"), QStringLiteral("B.BP_KENNZEICHEN IN ('V', 'L')"), QStringLiteral("AND B.BP_PARTIE>0"),
        QStringLiteral("AND B.BP_PARTIE=:PA_NUMMER")});
    Qy_BelegPosVK.setMasterSource(&Qy_Partie);

    Qy_BelegPosEK.setName(QStringLiteral("Qy_BelegPosEK"));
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
        set.remove(p);
        set.add(p);
    }
}

void TDMPOS::PipelinesZeigen(bool sichtbar)
{
    for (report::Pipeline* p : {&BDEP_PPartie, &BDEP_PBelegPosEK, &BDEP_PBelegPosVK, &BDEP_QSSUM})
        p->setVisible(sichtbar);
}

void TDMPOS::PartieFilter(bool an)
{
    Qy_Partie.setFiltered(an);
}

bool TDMPOS::PartieSichtbar(DataSet& partie) const
{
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
    if (Selektion >= 0 && Selektion <= 4)
        lines << QStringLiteral("ORDER BY ") + QLatin1String(order[Selektion]);
    return lines.join(QLatin1Char('\n'));
}

void TDMPOS::QsSumOeffnen()
{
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

qint64 TDMPOS::ErledigteLoeschen()
{
    return eraseSettledLots(*Qy_PAErase.connection());
}

} // namespace kh
