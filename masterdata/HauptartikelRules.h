#pragma once
// The steps of the main-article window that a test needs without the window:
// the number entry, the deposit type from the article number, the selection
// characters, duplicating, the product group's defaults and the saving question.

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

class TDMSTAMM;

// Characters von..bis (1-based, both included) of the number as a whole
// number; 0 when they form none.
int pfandAusNummer(const QString& nummer, int von, int bis);

// HA_SELEKT: letters and digits only, upper case, at most ten; blanks dropped.
QString selektNormalisieren(const QString& text);

// The deposit-type rule of general option 3: HA_PFANDNR from the digits of
// the number (record put into edit state). Nothing when the option is off.
void pfandartAusNummer(TDMSTAMM& stamm);

// Enter in the number entry field. Returns the text the field shows afterwards:
// empty or unchanged text: the current number; a number found (ignoring case)
// becomes the current record; otherwise "Neuen Hauptartikel anlegen?" and on
// Yes a new record with that number (in insert state, the deposit-type rule
// applied), on No the current number.
QString nummerEingeben(TDMSTAMM& stamm, const QString& eingabe);

// "Duplizieren" to neueNummer: refused when an article of that number exists
// in any letter case (it becomes the current record and "Artikelnummer schon
// vorhanden !" is shown); otherwise a copy of every column of the current
// record is posted under the new number. True when the copy was made.
bool hauptartikelDuplizieren(TDMSTAMM& stamm, const QString& neueNummer);

// Offers the current product group's defaults ("Sollen Standardwerte für die
// Warengruppe übernommen werden ?"); on Yes copies them and posts.
// Errors: "HA-(22) ".
bool warengruppeUebernehmen(TDMSTAMM& stamm);

// "VK-Preise rechnen": the ten sales prices of the current main article
// recomputed from its purchase price by SET_EKPREISINHA (markups in percent
// under general option 14, else amounts). Prices already stored are only
// overwritten after the clerk agreed to VkPreiseUeberschreibenFrage; a pending
// change is posted first. True when the prices were recomputed.
inline constexpr const char* VkPreiseUeberschreibenFrage =
    "Die gespeicherten VK-Preise werden aus dem EK-Preis neu gerechnet und überschrieben.\r\nVK-Preise neu rechnen ?";
bool vkPreiseAusEkPreis(TDMSTAMM& stamm);

// "Änderungen speichern ?" for a record in edit or insert state: Yes posts, No cancels.
void aenderungenSpeichern(kh::db::DataSet& ds);

} // namespace kh
