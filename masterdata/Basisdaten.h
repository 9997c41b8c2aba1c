#pragma once
// What the auxiliary-tables window ("Hilfstabellen") decides without any
// widget: its 22 list nodes with their columns, the keys the number and
// marker columns take, the function-key memo, the template tree, the caption
// settings and the script files it may open and write.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>

namespace kh {

// The kind of page a node shows.
enum class BasisSeite { Liste, Laender, Formulare, Gruppe, Tasten, Firma, Scripte };

struct BasisKnoten
{
    QString caption;
    QString art;                               // KH_ART of the list; empty for the parent and the scripts
    BasisSeite seite = BasisSeite::Liste;
    QList<QPair<QString, QString>> spalten;    // field, title
    bool memo = false;                         // a KH_M1 memo below the grid
    int eltern = -1;                           // index of the parent node
};

constexpr int BasisKnotenAnzahl = 22;
constexpr int KnotenZahlarten = 16;
constexpr int KnotenSprachen = 19;

// The nodes in tree order.
const QList<BasisKnoten>& basisKnoten();

// The text above the page of node index.
QString basisUeberschrift(int index);

// Typed characters a grid column takes: the number columns only digits and
// Backspace, the payment-method marker only B, E, L, U (either case) and
// Backspace.
bool nummernZeichen(QChar c);
bool kennzeichenZeichen(QChar c);
constexpr QChar Rueckschritt = QChar(0x08);
// Whether the first column of node index is such a number column.
bool hatNummernSpalte(int index);

// "Texte speichern": the eleven function-key texts as the lines of KH_M1.
QString tastenMemo(const std::array<QString, 11>& texte);

// ---- template tree -------------------------------------------------------------

struct VorlagenZeile
{
    int gruppe = 0;        // KH_IND1
    QString position;      // KH_IND2
    QString titel;         // KH_A2
    qint64 inc = 0;        // KH_INC
};
struct VorlagenKnoten
{
    QString titel;
    qint64 inc = 0;
};
struct VorlagenGruppe
{
    QString titel;
    QList<VorlagenKnoten> vorlagen;
};

// The six groups with their templates: rows of groups 0 to 5 whose position
// is not "0", in the order given (KH_IND1, KH_IND2); other groups are left out.
QList<VorlagenGruppe> vorlagenBaum(const QList<VorlagenZeile>& zeilen);

// ---- company captions in KISTENHOF.INI -----------------------------------------------

inline const QString BasisIniAbschnitt = QStringLiteral("Frm_Basisdaten");
constexpr int ZusatzFelder = 7;
// The value name of caption edit n (1..7) and its text when none is stored.
QString zusatzSchluessel(int n);
QString zusatzVorgabe(int n);
// Reads / writes the seven captions of the INI file at path. Writing is
// false (with message) when the file cannot be written.
std::array<QString, ZusatzFelder> zusatzTitelLesen(const QString& path);
bool zusatzTitelSchreiben(const QString& path, const std::array<QString, ZusatzFelder>& titel, QString* message);

// ---- files --------------------------------------------------------------------------

// A chosen file as it is stored: its name without directory.
QString dateiName(const QString& chosen);

// The script files of the tenant's SQL directory: "SSQL_*.SQL" (standard)
// or "PGD_*.SQL" (pick lists), names only, sorted.
QString scriptMaske(bool pickliste);
QStringList scriptDateien(const QString& directory, bool pickliste);
// Reads a listed script; name must be one of listed (no path of its own).
// Throws std::runtime_error when it is not, or the file cannot be read.
QString scriptLesen(const QString& directory, const QString& name, const QStringList& listed);
// Writes text into the listed script name, through a temporary file that
// replaces the old one only when completely written. Throws like scriptLesen.
void scriptSchreiben(const QString& directory, const QString& name, const QStringList& listed, const QString& text);

} // namespace kh
