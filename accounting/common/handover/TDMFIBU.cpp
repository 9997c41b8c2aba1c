/*
 * Holds the database side of the hand-over: the work table GDITAB, the stored procedures that
 * deliver the data, the queries that check accounts and clear marks, and the selects for the
 * Poland and Romania exports. The constructor sets up the statements once with named parameters. A
 * run then puts its selection into the range members VBeleg to BDatum, and bindRange copies them
 * into a procedure or query, so the members must be set before binding and bound again after each
 * change. The Romania export also needs account and unit texts, which RomParameterLesen takes from
 * an INI file.
 */
#include "accounting/common/handover/TDMFIBU.h"

#include "core/base/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace kh::fibu {

namespace {

// One select of the Romania export: article lines (with the main article's
// account) or deposit lines (with the deposit type's), of sales or purchases.
QString romaniaSelect(bool verkauf, bool pfand)
{
    // The two flags pick the fragments for one of four selects. With verkauf and pfand both true,
    // the select joins KUNDEN and PFANDART and keeps lines with BP_POSART 'P' of documents with
    // BE_KENNZEICHEN 'V'.
    const QString kz = verkauf ? QStringLiteral("V") : QStringLiteral("E");
    // Both variants use the alias AD, so the shared text need not know which table it is. As an
    // inner join it also drops documents whose address number has no record there.
    const QString adresse = verkauf ? QStringLiteral("INNER JOIN KUNDEN AD ON (AD.KD_NUMMER = B.BE_ADRESSNR)")
                                    : QStringLiteral("INNER JOIN LIEFER AD ON (AD.LI_NUMMER = B.BE_ADRESSNR)");
    const QString besteuerung = verkauf ? QStringLiteral("AD.KD_BESTEUERUNG") : QStringLiteral("AD.LI_BESTEUERUNG");
    // This fragment fills two columns, places 4 and 5 of the result. Both variants must deliver
    // EKCONT and VKCONT in this order, since a UNION matches columns by place and not by name.
    const QString konten = pfand ? QStringLiteral("X.PF_WEKONTO AS EKCONT, X.PF_WAKONTO AS VKCONT")
                                 : QStringLiteral("X.HA_SPEZ_VERBKONTO AS EKCONT, X.HA_SPEZ_ERTRKTO AS VKCONT");
    const QString art = pfand ? QStringLiteral("INNER JOIN PFANDART X ON (X.PF_NUMMER = P.BP_PFANDNR)")
                              : QStringLiteral("INNER JOIN HAUPTARTIKEL X ON (X.HA_ARTIKELNUMMER = P.BP_HAUPTARTIKEL)");
    // The column order is fixed by the numbers in the ORDER BY of romaniaStatement: a column added
    // or moved before POSNR shifts them. A NULL in BE_STORNO or BE_GDI counts as not set, so such
    // documents are included, while lines with a net amount of zero or NULL drop out.
    return QStringLiteral(
               "SELECT B.BE_KENNZEICHEN AS KZ, B.BE_BELEGART AS BA, P.BP_ART AS ART, %1, "
               "COALESCE(P.BP_URBELEG, 0) AS URBELEG, B.BE_WAEHRKZ AS WAEHRKZ, B.BE_WAEHRBEZ AS WAEHRBEZ, "
               "P.BP_PREISART AS PREISART, B.BE_DATUM AS Data_1, B.BE_FALLDAT AS DataScad_1, %2 AS Jurnal_1, "
               "B.BE_LFDNR AS LFDNR, B.BE_STEUERNUMMER AS CodFur, B.BE_NUMMER AS Numar, P.BP_HAUPTARTIKEL AS Cod, "
               "P.BP_BEZEICHNUNG AS Denumire, P.BP_MENGE AS Cantitate, P.BP_EKPREIS AS Pret_Achiz, "
               "P.BP_LPREIS AS Pret_Liv, P.BP_LWERT AS Valoare, P.BP_STSATZ AS TVA, P.BP_NETTO AS NETTO, "
               "P.BP_EINZELPREIS AS Pret_Valut, B.BE_WAEHRFAKT AS Curs_Valut, P.BP_POSNR AS POSNR "
               "FROM BELEGPOS P INNER JOIN BELEG B ON (B.BE_NUMMER = P.BP_BELEGNUMMER AND "
               "B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART) %3 %4 "
               "WHERE P.BP_POSART = '%5' AND P.BP_NETTO <> 0 AND COALESCE(B.BE_STORNO, :FALSCH) = :FALSCH "
               "AND COALESCE(B.BE_GDI, :FALSCH) = :FALSCH AND B.BE_KENNZEICHEN = '%6' AND B.BE_BELEGART IN ('R', 'G') "
               // "+ 0": the range stays on the header; carried over the join to the
               // lines by the engine it would make a range scan of them per header.
               "AND B.BE_NUMMER + 0 BETWEEN CAST(:VBELEG AS BIGINT) AND CAST(:BBELEG AS BIGINT) "
               "AND B.BE_ADRESSNR BETWEEN CAST(:VADRESSE AS BIGINT) AND CAST(:BADRESSE AS BIGINT) "
               "AND B.BE_DATUM BETWEEN :VDATUM AND :BDATUM")
        .arg(konten, besteuerung, art, adresse, pfand ? QStringLiteral("P") : QStringLiteral("A"), kz);
}

// The halves cannot overlap, as one takes BP_POSART 'A' and the other 'P', so UNION ALL saves the
// search for duplicates. Places 13 and 26 are LFDNR and POSNR. The sort has to use places because
// it applies to the whole union.
QString romaniaStatement(bool verkauf)
{
    // Ordered by the columns' places: 15 Numar, 16 Cod, then the document and line for a stable order.
    return romaniaSelect(verkauf, false) + QStringLiteral(" UNION ALL ") + romaniaSelect(verkauf, true)
           + QStringLiteral(" ORDER BY 15, 16, 13, 26");
}

} // namespace

// The check queries Qy_CheckSS and QY_CheckZA look for gaps: a row found is a tax rate or payment
// type with an account field still NULL, and an empty result means complete. Qy_GDIKZ needs KZ set
// by its caller in addition to bindRange, which does not supply it. Qy_Rumaenien starts without
// SQL text.
TDMFIBU::TDMFIBU(kh::db::Connection& conn)
    : DB(conn), Tb_GDI(conn, QStringLiteral("GDITAB")), GDI_PROCEK(conn, QStringLiteral("FIBU_EKDATEN")),
      GDI_PROCVK(conn, QStringLiteral("FIBU_VKDATEN")), GDI_PROCZA(conn, QStringLiteral("FIBU_ZADATEN")),
      GDI_KZ(conn, QStringLiteral("FIBU_SETFIBUKZ")), Qy_EmptyTab(conn, QStringLiteral("DELETE FROM GDITAB")),
      // Credit notes are cleared as well: closing out marks them like invoices.
      Qy_GDIKZ(conn, QStringLiteral("UPDATE BELEG SET BE_GDI = :FALSCH WHERE BE_KENNZEICHEN = :KZ AND BE_BELEGART IN "
                                    "('R', 'G') AND BE_NUMMER BETWEEN CAST(:VBELEG AS BIGINT) AND CAST(:BBELEG AS BIGINT) AND BE_ADRESSNR BETWEEN "
                                    "CAST(:VADRESSE AS BIGINT) AND CAST(:BADRESSE AS BIGINT) AND BE_DATUM BETWEEN :VDATUM AND :BDATUM")),
      Qy_GDIKZZ(conn, QStringLiteral("UPDATE ZAHLUNGEN SET ZA_GEBUCHT = :FALSCH WHERE ZA_BELEG BETWEEN CAST(:VBELEG AS BIGINT) AND "
                                     "CAST(:BBELEG AS BIGINT) AND ZA_ADRESSNR BETWEEN CAST(:VADRESSE AS BIGINT) AND CAST(:BADRESSE AS BIGINT) AND ZA_DATUM BETWEEN "
                                     ":VDATUM AND :BDATUM")),
      Qy_CheckSS(conn, QStringLiteral("SELECT * FROM STEUER WHERE SS_KONTO1 IS NULL OR SS_KONTO2 IS NULL OR SS_KONTO3 "
                                      "IS NULL OR SS_KONTO4 IS NULL OR SS_SKONTO IS NULL")),
      QY_CheckZA(conn, QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = 'ZA' AND (KH_A4 IS NULL OR "
                                      "KH_A5 IS NULL)")),
      Qy_BEKunden(conn, QStringLiteral("SELECT K.KD_NUMMER, K.KD_NAME1, K.KD_SUCHNAME, K.KD_STRASSE, K.KD_PLZ, K.KD_ORT, "
                                       "K.KD_EG_UST_ID, K.KD_BESTEUERUNG, F.ADRESS FROM FIBUBEKD F INNER JOIN KUNDEN K "
                                       "ON (K.KD_NUMMER = F.ADRESS) ORDER BY K.KD_NUMMER")),
      Qy_BELiefer(conn, QStringLiteral("SELECT L.LI_NUMMER, L.LI_NAME1, L.LI_SUCHNAME, L.LI_STRASSE, L.LI_PLZ, L.LI_ORT, "
                                       "L.LI_EG_UST_ID, L.LI_BESTEUERUNG, F.ADRESS FROM FIBUBELF F INNER JOIN LIEFER L "
                                       "ON (L.LI_NUMMER = F.ADRESS) ORDER BY L.LI_NUMMER"))
      , Qy_Polen(conn, QStringLiteral(
            "SELECT B.BE_ADRESSNR, B.BE_NAME1, B.BE_NAME2, B.BE_STRASSE, B.BE_ORT, B.BE_WAEHRBEZ, P.BP_ADRESSNR, "
            "P.BP_ERZEUGER, P.BP_LWERT, P.BP_DATUM, P.BP_NETTO FROM BELEGPOS P INNER JOIN BELEG B ON "
            "(B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART AND B.BE_NUMMER = P.BP_BELEGNUMMER) "
            "WHERE P.BP_NETTO <> 0 AND COALESCE(B.BE_STORNO, :FALSCH) = :FALSCH AND P.BP_KENNZEICHEN IN ('V', 'E') "
            // "+ 0" as in the Romania selection: no range carried over the join.
            "AND P.BP_BELEGART = 'R' AND P.BP_BELEGNUMMER + 0 BETWEEN CAST(:VBELEG AS BIGINT) AND CAST(:BBELEG AS BIGINT) "
            "AND P.BP_ADRESSNR BETWEEN CAST(:VADRESSE AS BIGINT) AND CAST(:BADRESSE AS BIGINT) "
            "AND B.BE_DATUM BETWEEN :VDATUM AND :BDATUM ORDER BY B.BE_ADRESSNR, B.BE_NUMMER, P.BP_POSNR"))
      , SH_ROMVK(romaniaStatement(true))
      , SH_ROMEK(romaniaStatement(false))
      , Qy_Rumaenien(conn, QString())
{
    Tb_GDI.setIndexName(QStringLiteral("IND_BELEGNUMMER"));
    MD_RUMAENIEN.setName(QStringLiteral("MD_RUMAENIEN"));
}

// Restricts the work table to documents or to payments (K = 'Z'), depending on NurBelege. Any
// value other than 1 selects the payments, and with on false the value does not matter.
void TDMFIBU::setFilterAktiv(bool on)
{
    // The table is closed before its filter changes and is not opened again here, so the caller
    // has to open it to see the new rows.
    Tb_GDI.Close();
    if (!on)
        Tb_GDI.setFilterCondition(QString());
    else if (NurBelege == 1)
        Tb_GDI.setFilterCondition(QStringLiteral("K <> 'Z'"));
    else
        Tb_GDI.setFilterCondition(QStringLiteral("K = 'Z'"));
}

// Unlike the query overload, this one passes the dates on as they are, without substitutes for
// unset ones, and sets no FALSCH.
void TDMFIBU::bindRange(kh::db::StoredProc& proc)
{
    proc.ParamByName(QStringLiteral("VBELEG")).setValue(VBeleg);
    proc.ParamByName(QStringLiteral("BBELEG")).setValue(BBeleg);
    proc.ParamByName(QStringLiteral("VADRESSE")).setValue(VAdresse);
    proc.ParamByName(QStringLiteral("BADRESSE")).setValue(BAdresse);
    proc.ParamByName(QStringLiteral("VDATUM")).setValue(VDatum);
    proc.ParamByName(QStringLiteral("BDATUM")).setValue(BDatum);
}

void TDMFIBU::bindRange(kh::db::Query& query)
{
    query.setParam(QStringLiteral("VBELEG"), VBeleg);
    query.setParam(QStringLiteral("BBELEG"), BBeleg);
    query.setParam(QStringLiteral("VADRESSE"), VAdresse);
    query.setParam(QStringLiteral("BADRESSE"), BAdresse);
    // An unset date leaves that end of the range open, because BETWEEN needs two real bounds. With
    // only VDatum given as 1 March 2024, the range runs from that day to 31 December 9999.
    query.setParam(QStringLiteral("VDATUM"), VDatum.isValid() ? VDatum : QDate(1900, 1, 1));
    query.setParam(QStringLiteral("BDATUM"), BDatum.isValid() ? BDatum : QDate(9999, 12, 31));
    // The statements compare and reset marks with this parameter instead of a literal.
    query.setParam(QStringLiteral("FALSCH"), false);
}

// Returns false only when the file is absent. Missing or short entries are not reported, so true
// does not mean that the parameters are complete.
bool TDMFIBU::RomParameterLesen(const QString& programDir, QString* missing)
{
    const QString path = QDir(programDir).filePath(QStringLiteral("ROM_PARA.INI"));
    if (!QFileInfo::exists(path)) {
        // The message pointer is optional and is written only in this case.
        if (missing)
            *missing = QDir::toNativeSeparators(path) + QStringLiteral(" nicht gefunden !");
        return false;
    }
    const kh::IniFile ini(path);
    // Cleared only after the file was found, so a failed call keeps the values read earlier.
    // Without the clearing, a second call would append to the two lists and shift their indexes.
    RomVerkauf.clear();
    SH_ROM.clear();
    RomMengeneinheit.clear();
    // The order matters: the first six keys, all beginning with V, also fill SH_ROM, so its index
    // 0 belongs to VL and index 5 to VRZU.
    const QStringList keys{QStringLiteral("VL"), QStringLiteral("VLZ"), QStringLiteral("VR"), QStringLiteral("VRZ"),
                           QStringLiteral("VRU"), QStringLiteral("VRZU"), QStringLiteral("EL"), QStringLiteral("ELZ"),
                           QStringLiteral("ER"), QStringLiteral("ERZ"), QStringLiteral("ERU"), QStringLiteral("ERZU")};
    for (int i = 0; i < keys.size(); ++i) {
        // The keys beginning with E are read from the section VERKAUF too. value() yields an empty
        // string for a part that is not there, so an entry with one comma leaves the third part
        // empty instead of failing.
        const QStringList w = ini.readString(QStringLiteral("VERKAUF"), keys[i]).split(QLatin1Char(','));
        RomTriple t{w.value(0), w.value(1), w.value(2)};
        RomVerkauf.insert(keys[i], t);
        if (i < 6)
            SH_ROM << t.Gestiune + QLatin1Char('-') + t.Cont_cor + QLatin1Char('-') + t.Tip_Doc;
    }
    // Runs over the keys "0" to "3" and appends one text for each, so the list index equals the
    // key in the section ME.
    for (int i = 0; i < 4; ++i)
        RomMengeneinheit << ini.readString(QStringLiteral("ME"), QString::number(i));
    return true;
}

} // namespace kh::fibu
