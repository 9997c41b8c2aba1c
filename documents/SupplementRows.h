#pragma once
// Creating the supplement row of a document (BELEGZ, one row per document
// and kind) and the texts the supplement window reads from the settings
// file KISTENHOF.INI: the captions of the per-line cost fields
// ([KOSTENTEXTE] "KOST1".."KOST10") and the default texts of the five cost
// positions of a new cost-calculation row ([ZUSATZKOSTEN] "1".."5").

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

struct EzStruktur;

// The supplement kinds (BEZ_TYP).
namespace ZusatzTyp {
constexpr char16_t Erzeuger = u'E';      // producer settlement
constexpr char16_t Nebenkosten = u'K';   // extra costs
constexpr char16_t Zusatztexte = u'Z';   // additional texts
constexpr char16_t Frachtkosten = u'F';  // freight distribution
constexpr char16_t Kalkulation = u'C';   // cost calculation per line
constexpr char16_t Reklamation = u'R';   // complaint
} // namespace ZusatzTyp

// Runs fn while the supplement table shows only the rows of kind art (the
// kind compared as a value, never spliced into a filter text); the filter the
// table had before is back afterwards, also when fn throws.
void mitZusatzArt(kh::db::DataSet& belegZ, QChar art, const std::function<void()>& fn);

// Ten captions; empty where the file has none (or cannot be read).
QStringList kostenTexte(const QString& iniFile);
// Five texts; empty where the file has none (or cannot be read).
QStringList zusatzkostenVorgaben(const QString& iniFile);

// What a new row takes besides the header.
struct ZusatzVorgaben
{
    // Loads the producer-settlement structure and hands it out (null: none).
    std::function<const EzStruktur*()> ezStruktur;
    // The five texts of a new cost-calculation row.
    QStringList zusatzkosten;
    // Today (the processing date of a complaint); invalid: the clock's.
    QDate heute;
};

enum class ZusatzAnlage {
    NichtGeoeffnet,   // the supplement table is closed ("Datentabelle nicht geöffnet !" was shown)
    Vorhanden,        // the document has a row of the kind; it is the current row now
    Angelegt,         // a row was appended and posted
};

// Moves the supplement table (the rows of the header's document) to the row of the kind; false when none.
bool belegZusatzSuchen(kh::db::DataSet& zusatz, QChar typ);

// The row of the kind for the header's document: found, or appended with
// document number, direction, document type and kind plus the kind's
// defaults, and posted.
//   "E": the producer-settlement structure (text, sign, factor flag, factor,
//        value flag, value of each of the 18 entries);
//   "C": the cost texts 1..5 into BEZ_P11..BEZ_P15;
//   "R": today's date (dd.MM.yyyy) into BEZ_P11.
ZusatzAnlage belegZusatzAnlegen(kh::db::DataSet& zusatz, kh::db::DataSet& kopf, QChar typ,
                                const ZusatzVorgaben& vorgaben);

// The suffixes xy of the 18 entries of the producer settlement in order:
// 11..15, 21..25, 31..35, 41..43.
const QStringList& erzeugerPositionen();

} // namespace kh
