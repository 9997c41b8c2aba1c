#pragma once
// The data module of the payment-transfer program: the house banks, the
// company data, the payment kinds, the selected customer and supplier
// payments as working copies (marks and corrections stay in memory and never
// reach ZAHLUNGEN), the payments of one file run and the cover-note data,
// and the DTAUS file itself.
//
// A row counts as valid exactly when the file would take it: the same checks
// the file component runs when a payment is posted, so a row the file would
// refuse is never marked. Messages go through Prompts; no Widgets here.

#include "accounting/khdtaus/rules/TDTAUS.h"

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"

#include <QList>

#include <functional>
#include <QString>

namespace kh::db { class Connection; }

namespace kh::dtaus {

// The message of the row check.
inline const QString FehlerhafteDaten = QStringLiteral("fehlerhafte Daten (BLZ,KTO oder Zahlbetrag)");

// Why a payment cannot go into the file; empty when it can. blz is the text
// of ZA_BLZ (empty counts as 0, a letter makes it no bank code).
QString PruefeZahlung(const QString& blz, const QString& konto, Currency betrag, const QString& name);
// The bank code of a ZA_BLZ text; DtausError when it is no number. Empty gives 0.
qint64 BLZAusText(const QString& blz);
// A number as the general floating-point text of the German locale: 1234.5 gives "1234,5".
QString allgemeineZahl(double v);
// Gives one column of every row of a memory table a new value in one pass
// (a post per row would make the table search all its rows each time); the
// current row stays where it was.
void rewriteColumn(kh::db::MemTable& table, const QString& field, const std::function<QVariant(kh::db::DataSet&)>& value);
// Removes the rows for which remove is true, in one pass for the same reason.
void removeRows(kh::db::MemTable& table, const std::function<bool(kh::db::DataSet&)>& remove);

class TDMDTAUS
{
public:
    explicit TDMDTAUS(kh::db::Connection& conn);
    ~TDMDTAUS();

    kh::db::Connection& connection() { return m_conn; }

    kh::db::Query Qy_Hausbank;
    kh::db::Query Qy_Parameter;
    kh::db::Query Qy_Zahlarten;
    kh::db::Query Tb_ZahlungKD;
    kh::db::Query Tb_ZahlungLF;
    kh::db::MemTable MD_KD;
    kh::db::MemTable MD_LF;
    kh::db::MemTable MT_DTAUS;
    kh::db::MemTable MD_BEGLEIT;
    TDTAUS DT;

    bool ZeigeFehler = false;
    bool DTAErstellt = false;
    bool DTAAbgeschlossen = false;
    QString BankName;
    QString BankBLZ;

    // The first activation's opening: payment kinds, run table, house banks, company data.
    void Oeffnen();
    void Schliessen();

    // "Daten aufbereiten": loads both directions for the checked kind numbers
    // and, when mitFaelligkeit, the payment dates between the two texts.
    // False after "keine Zahlarten eingegeben" or "fehlerhaftes Datum" (both tables empty).
    bool DatenAufbereiten(const QList<int>& zahlarten, bool mitFaelligkeit, const QString& von, const QString& bis);
    // Opens both payment queries again with the last preparation's selection.
    void Neuladen();

    void MarkiereGueltige(kh::db::MemTable& table);
    Currency SummeMarkierte(kh::db::DataSet& table);
    // Mark all / unmark all of a payment table.
    void AlleMarkieren(kh::db::MemTable& table);
    void AlleDemarkieren(kh::db::MemTable& table);
    void UebernehmeMarkierte(kh::db::DataSet& table);
    void LoescheMarkierte(kh::db::MemTable& table);

    // Appends the cover-note row of the last file (AnzahlDatensaetze ... DTA_NAME).
    void BegleitzettelAnfuegen(const QString& kopie, const QString& vol, const QString& dateiname);

private:
    void ladeRichtung(kh::db::Query& query, kh::db::MemTable& table, QChar art);
    void zeilenPruefung(kh::db::DataSet& table);

    kh::db::Connection& m_conn;
    QList<int> m_zahlarten;
    QDate m_von, m_bis;
    bool m_geladen = false;
};

} // namespace kh::dtaus
