#pragma once
// The shared queries of the lists and evaluations: document list, stock,
// stock at a date, commission, availability, price lists, open items,
// packaging levy and the free evaluations. The forms that show them set
// parameters, open, and bind a grid; the module only computes the VAT
// amounts of the document list and formats the free evaluation's fields.

#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QString>

namespace kh {

class TDMQUERY
{
public:
    explicit TDMQUERY(kh::db::Connection& conn);
    ~TDMQUERY();
    TDMQUERY(const TDMQUERY&) = delete;
    TDMQUERY& operator=(const TDMQUERY&) = delete;

    kh::db::Query Qy_Belegliste, Qy_Bestandg, QY_Provision_LF, QY_Provision_KD, Qy_Provision_MA, QAusw,
        Qy_Bestanddatum, Qy_Preisliste, Qy_OPListe, Qy_Verfuegbar, Qy_Bestellungen, Qy_Hauptartikel,
        Qy_GruenerPunkt;
    kh::db::StoredProc SP_VERFUEGBAR;

    // Statement texts: stock at a date (with the macro %MACHAV), the
    // packaging levy summed by material and in full.
    QString SH_Bestanddatum, SH_DSD3, SH_DSD4;
    // Builds the packaging-levy statements for the connection's engine as it
    // is now (a program whose tenant opens after the module was made calls it
    // again once the database is open).
    void LoadSQLScripte();

    // The group filter of the stock at a date: every article, or only those
    // whose signed package sum is not 0.
    enum class Bestandfilter { Alle, OhneNullBestaende };
    // Qy_Bestanddatum gets SH_Bestanddatum with %MACHAV replaced by the
    // filter's fixed clause (a HAVING clause or nothing); values go into
    // parameters, never into the text.
    void setBestanddatumKlausel(Bestandfilter filter);

    // Field formats of the free evaluation after it opens (errors ignored).
    std::function<void(kh::db::DataSet&)> SetFieldFormat;
};

extern TDMQUERY* DMQUERY;

// The VAT of a document header per rate slot (calculated fields BE_STEUER1 to
// BE_STEUER4) and their sum BE_STGESAMT, as the document header shows them.
void belegSteuernBerechnen(kh::db::DataSet& header);

} // namespace kh
