#pragma once
// The code lists kept in the table KHBASIS: their kinds, the rows a list
// starts with, the value lists of the keyboard row, the function-key texts,
// the report-template list and the producer-settlement structure. Plain
// functions; the code-list data module (TDMBASIS) applies them to the table.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kh {

// ---- report templates ("FO" rows) --------------------------------------------

inline const QString StandardDrucker = QStringLiteral("<Standarddrucker>");

struct DruckFormularRecord
{
    int index = 0;           // running index from 0, in reading order
    QString key;             // KH_IND3
    QString title;           // KH_A2
    QString fileName;        // KH_A1
    QString printer = StandardDrucker; // KH_A3
    int copies = 1;          // KH_I3
};

struct FormularSeed
{
    int group;               // KH_IND1
    int position;            // KH_IND2
    QString key;             // KH_IND3
    QString name;            // KH_A6
    QString file;            // KH_A1 without ".rtm"
};

// The 27 template rows of a new tenant, in seeding order.
const QList<FormularSeed>& formularSeeds();
// Tree captions of the template groups 0..5; empty for other groups.
QString formularGroupCaption(int group);

// GetDruckFormular: the first element whose key equals key exactly; otherwise
// empty key, title and file, the standard printer and one copy.
DruckFormularRecord findDruckFormular(const std::vector<DruckFormularRecord>& list, const QString& key);

// ---- other seeds ---------------------------------------------------------------

struct CountrySeed { QString number; QString code; QString name; };   // KH_IND1, KH_IND2, KH_A1
struct LanguageSeed { QString number; QString name; QString code; };  // KH_IND1, KH_A1, KH_A2
const QList<CountrySeed>& countrySeeds();
const QList<LanguageSeed>& languageSeeds();

// The keyboard row: KH_M2 .. KH_M6 of a new tenant.
QStringList seedBundeslaender();
QStringList seedPosarten();
QStringList seedMengeneinheiten();
QStringList seedReklamationen();

// ---- value lists ---------------------------------------------------------------

// Names of the in-memory value lists and the memo column each comes from.
inline const QString ListBundeslaender = QStringLiteral("Bundeslaender");     // KH_M2
inline const QString ListRegionen = QStringLiteral("Regionen");               // KH_M3
inline const QString ListPosarten = QStringLiteral("Posarten");               // KH_M4
inline const QString ListMengeneinheiten = QStringLiteral("Mengeneinheiten"); // KH_M5
inline const QString ListReklamationen = QStringLiteral("Reklamationen");     // KH_M6

// The lines of a memo text (CR LF, LF or CR).
QStringList memoLines(const QString& memo);

// EinlesenInComponent: from "key=text" entries, items gets every non-empty
// text, values every non-empty key, both in list order (both cleared first).
void splitValueList(const QStringList& entries, QStringList& items, QStringList& values);

// Function-key texts: slot 1 (F2) .. slot 11 (F12) from the first eleven lines.
constexpr int FunctionKeySlots = 11;
std::array<QString, FunctionKeySlots> functionKeyTexts(const QString& memo);
// The slot (1..11) of a virtual key code 113 (F2) .. 123 (F12); 0 for other keys.
int functionKeySlot(int virtualKey);

// ---- payment methods -------------------------------------------------------------

// A payment method can be posted only with a name and a marker.
bool paymentMethodValid(const QVariant& name, const QVariant& marker);

// ---- producer settlement structure ("ES" row) ------------------------------------

struct EzZeile
{
    QString text;
    int sign = 0;            // 0, 1 or -1
    bool factorUsed = false;
    double factor = 0;
    bool valueUsed = false;
    double value = 0;
};

// Block b (1..4) has this many rows: 5, 5, 5, 3.
int ezBlockRows(int block);

struct EzStruktur
{
    std::array<QList<EzZeile>, 4> blocks;
    EzStruktur();            // blocks sized 5, 5, 5, 3 with empty rows
};

// Reads one memo block into rows when its line count is exactly the block's;
// false (rows untouched) otherwise. Fields are ";"-separated words, runs of
// ";" counting as one; a word 2, 4 or 6 that is no number throws.
bool parseEzBlock(int block, const QString& memo, QList<EzZeile>& rows);
// One stored line: the name (a single blank when empty), the sign text, "T"/"F",
// the factor, "T"/"F", the value; numbers with the given decimal separator.
QString formatEzLine(const QString& text, const QString& signText, bool factorUsed, double factor, bool valueUsed,
                     double value, QChar decimalSeparator);

// ---- home-currency change statements ----------------------------------------------

// The statements the home-currency change runs (parameters NEUEWA/ALTEWA or KURS).
struct HomeCurrencyStatements
{
    static const QString SQL_KD, SQL_LF, SQL_BE, SQL_ZAHL, SQL_KASSE;
    static const QString SQL_HA, SQL_ART, SQL_PF, SQL_GP, SQL_BPOS, SQL_AA;
};

} // namespace kh
