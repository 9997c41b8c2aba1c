#pragma once
// The report globals: the one report object every list of the program is
// printed with, its pipelines, the value row built by SetSQLWerte and the
// company data. Created once at program start (DMGLOBAL).

#include "core/report/DataPipeline.h"
#include "core/report/Report.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>

namespace kh {

class TDMGLOBAL;
// The one instance of the process (null before creation and after destruction).
extern TDMGLOBAL* DMGLOBAL;

class TDMGLOBAL : public QObject
{
    Q_OBJECT
public:
    explicit TDMGLOBAL(QObject* parent = nullptr);
    ~TDMGLOBAL() override;

    report::Report ReportGlobal;
    report::Pipeline BDEPGlobal{QStringLiteral("BDEPDaten")};
    report::Pipeline BDEPWerte{QStringLiteral("BDEPWerte")};
    report::Pipeline BDEPFirma{QStringLiteral("BDEPFirma")};
    std::array<report::Pipeline, 6> BDEPDaten;  // BDEPDaten_1 .. BDEPDaten_6

    // The value row: one record whose columns carry the caller's values as text.
    report::MemoryDataSource Qy_Werte;
    // The last statement built by SetSQLWerte.
    QStringList SQLWerte;

    // Full path of the current template (set by the print dialog, read by the editor).
    QString ReportPfad;

    // What the module needs from the program, filled at start-up once a tenant
    // is open: its REPORTS and EXPORT directories, the rights check (which
    // shows its own message), and the company data ("SELECT * FROM PARAMETER").
    std::function<QString()> reportDirectory;
    std::function<QString()> exportDirectory;
    std::function<bool(int right)> checkRight;
    void setFirmaSource(report::DataSource* source) { BDEPFirma.setSource(source); }

    // Names and values: equal length; each value becomes a text column of
    // that name. The statement text is kept in SQLWerte. Names must be plain
    // identifiers. Errors: "DMGL-(4) " + message.
    void SetSQLWerte(const QVariantList& names, const QVariantList& values);
    // true: the main pipeline delivers the current record only; false: all records.
    void SetCurrentRecord(bool flag);
    // The six spare pipelines back to invisible, unbound, "BDEPDATEN_n", all
    // records. Errors: "DMGL-(0) " + message.
    void SetBDEPStandard();
};

// The text a value takes in the value row (numbers and dates in German notation).
QString valueRowText(const QVariant& value);

} // namespace kh
