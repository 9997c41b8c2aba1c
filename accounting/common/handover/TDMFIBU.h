#pragma once
// The data module of the accounting hand-over, built into both hand-over
// programs: the work table GDITAB, the preparation and close-out procedures,
// the queries that reset the hand-over marks and check the code tables, the
// person accounts of the prepared data, the selection of the current run and
// the Romania export's settings.

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"

#include <QDate>
#include <QStringList>

namespace kh::fibu {

struct RomTriple
{
    QString Gestiune, Cont_cor, Tip_Doc;
};

class TDMFIBU
{
public:
    explicit TDMFIBU(kh::db::Connection& conn);

    kh::db::Connection& DB;

    kh::db::Table Tb_GDI;   // ordered by K, NR, A, KONTO
    kh::db::StoredProc GDI_PROCEK, GDI_PROCVK, GDI_PROCZA, GDI_KZ;
    kh::db::Query Qy_EmptyTab, Qy_GDIKZ, Qy_GDIKZZ, Qy_CheckSS, QY_CheckZA, Qy_BEKunden, Qy_BELiefer;

    // ---- country exports -----------------------------------------------------
    // Poland: the invoice lines of the selection, by address and document.
    kh::db::Query Qy_Polen;
    // Romania: the statement texts of the sales and purchase selection, loaded
    // into Qy_Rumaenien before use (article and deposit lines of invoices and
    // credit notes not yet handed over).
    QString SH_ROMVK, SH_ROMEK;
    kh::db::Query Qy_Rumaenien;
    // The rows of the last Romania export as it prepared them: the columns of
    // KHDATEN.DBF, then the auxiliary ones (KZ ... Jurnal_1). Closed until
    // an export has prepared its rows.
    kh::db::MemTable MD_RUMAENIEN;

    // ---- the selection of the current step --------------------------------
    // Numbers run to ten digits ("9999999999").
    qint64 VBeleg = 0, BBeleg = 9999999999LL, VAdresse = 0, BAdresse = 9999999999LL;
    QDate VDatum, BDatum;
    bool ErzeugerKZ = false, GDIKz = true, Sofortabschluss = false, DatevIntern = true, Sofortprotokoll = false,
         AllePersonenkonten = true, NurNichtEO = false;

    // The work table's record filter: 1 documents only, 0 payments only
    // (while the table's filter is switched on).
    int NurBelege = 1;
    void setFilterAktiv(bool on);

    // Binds the selection into the procedure or query.
    void bindRange(kh::db::StoredProc& proc);
    void bindRange(kh::db::Query& query);

    // ---- Romania settings (ROM_PARA.INI) ----------------------------------
    QMap<QString, RomTriple> RomVerkauf;   // VL ... VRZU, EL ... ERZU
    QStringList RomMengeneinheit;          // [ME] 0..3
    QStringList SH_ROM;                    // the six sales lines, words joined by "-"
    // False when the file is missing; missing says what to show then
    // ("<path> nicht gefunden !").
    bool RomParameterLesen(const QString& programDir, QString* missing = nullptr);
};

} // namespace kh::fibu
