#pragma once
// What a document module offers the document print dialog: its datasets for
// the report pipelines and the two deposit services of the sales side. The
// sales, purchase and order modules each register a provider here when the
// program creates them; a module that is missing simply has none, and the
// dialog prints what the others offer.

#include <QString>

#include <functional>
#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMAUFTRAG;
class TDMBelegEK;
class TDMBelegVK;

struct BelegDruckDaten
{
    kh::db::DataSet* kopf = nullptr;        // header table, positioned on the document
    kh::db::DataSet* positionen = nullptr;  // its lines
    kh::db::DataSet* partner = nullptr;     // customer (sales, orders) or supplier (purchase)
    kh::db::DataSet* adrArtikel = nullptr;  // customer-article data
    kh::db::DataSet* opListe = nullptr;     // open items of the customer
    kh::db::DataSet* pfandPositionen = nullptr; // deposit lines, filled by kopierePfandPositionen
    kh::db::DataSet* adrPfand = nullptr;    // the customer's deposit account
    kh::db::DataSet* auftrag = nullptr;     // the trade order
    kh::db::DataSet* firma = nullptr;       // company parameters
    kh::db::DataSet* belegZ = nullptr;      // document supplements
    // Copies the deposit lines into pfandPositionen.
    std::function<void()> kopierePfandPositionen;
    // Switches the line filter that leaves the deposit lines out of the lines.
    std::function<void(bool on)> pfandFilter;
};

using BelegDruckQuelle = std::function<BelegDruckDaten()>;

// The providers of the program; empty while the module is not there.
BelegDruckQuelle& verkaufDruckQuelle();  // sales documents
BelegDruckQuelle& einkaufDruckQuelle();  // purchase documents
BelegDruckQuelle& auftragDruckQuelle();  // orders (sales order documents "F")

// The sales, purchase and order modules' datasets.
BelegDruckDaten verkaufDruckDaten(TDMBelegVK& vk);
BelegDruckDaten einkaufDruckDaten(TDMBelegEK& ek);
BelegDruckDaten auftragDruckDaten(TDMAUFTRAG& au);

// The header table of a module (nullptr when it has no provider).
kh::db::DataSet* druckKopf(const BelegDruckQuelle& quelle);

} // namespace kh
