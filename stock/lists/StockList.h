#pragma once
// "Bestandliste": the stock of the main articles, or per lot, by a stock
// criterion, product group range, selection mark and lock flag, sorted as
// chosen. The purchase prices shown can be corrected from the list.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kh {

namespace db { class Connection; class Query; }
class TDMQUERY;

enum class Bestandsart { Alle, Bestellbestand, KleinerNull, KleinerGleichNull, GroesserNull, UngleichNull };
enum class Bestandsortierung { Ohne, Warengruppe, Artikelnummer, Bezeichnung, Bestand };

struct BestandslisteAuswahl
{
    bool mitPartien = false;
    Bestandsart art = Bestandsart::Alle;
    Bestandsortierung sortierung = Bestandsortierung::Ohne;
    bool ohneGesperrte = true;
    QString selektion;     // the selection mark, blank for none
    QString vonWgr, bisWgr; // product groups as typed; a range only when both are filled
};

// The lines of the statement for the choice (values as parameters).
QStringList bestandslisteZeilen(const BestandslisteAuswahl& auswahl);

// Writes the statement into the query, binds its values and opens it.
// Throws std::invalid_argument for product groups that are not whole numbers.
void bestandslisteAufbereiten(db::Query& query, const BestandslisteAuswahl& auswahl);

// The two purchase prices of the list that can be corrected.
bool bestandPreisAenderbar(const QString& field);

// Writes a corrected "letzter EK" (AR_EKPREIS) or "kalk.EK" (HA_EKPREIS) of
// an article, but only while the stored price is still the one the list
// showed; false when someone else changed it meanwhile (nothing written).
bool bestandPreisSchreiben(db::Connection& conn, const QString& field, const QString& artikel, const QVariant& gezeigt,
                           const QVariant& neu);

} // namespace kh
