#pragma once
// The gross amount of a Polish document in words. The words are not built
// into the program: they come from the word file "ZW_POLEN.INI" in the
// program directory, section [ZAHL], one key per number word ("1".."19",
// the tens, the hundreds, and the forms of thousand and million).
//
// The grammar follows Polish usage: a thousands or millions group takes its
// form by its value (one: "1000"/"1000000"; last digit 2-4 but not 12-14:
// "4000"/"2000000"; otherwise "5000"/"5000000"), empty groups are left out,
// words are parted by single blanks, and cents follow as " nn/100".

#include "core/base/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kh {

class ZahlWortTabelle
{
public:
    // The 42 keys of [ZAHL] in table order.
    static const QStringList& Schluessel();

    // Reads all 42 keys of [ZAHL] (a missing key gives an empty word) and
    // returns true; false when the file does not exist (the table stays).
    // The file is read as UTF-8 when it is valid UTF-8, else as Windows-1250.
    bool LadenZahlWortINI(const QString& path);

    // The words of an amount: its absolute value rounded to cents, the whole
    // part in words, then " nn/100" when there are cents. Amounts below 1 and
    // from 1 000 000 000 on give "". A word the number needs that the table
    // lacks gives "***" rather than a text with a gap.
    QString GetZahlwort_POL(Currency amount) const;

    QString wort(const QString& key) const { return m_worte.value(key); }
    void setWort(const QString& key, const QString& text) { m_worte.insert(key, text); }

private:
    QHash<QString, QString> m_worte;
};

// The length of the report field BruttoZahlwort.
inline constexpr int BruttoZahlwortLaenge = 254;

// The word file of a program directory (the name matched without regard to case).
QString ZahlWortDatei(const QString& programmVerzeichnis);

// The word table of a program directory, read from its word file at the
// first call that finds the file and kept for the rest of the run; null
// while there is no file.
const ZahlWortTabelle* geladeneZahlWorte(const QString& programmVerzeichnis);

// The report field BruttoZahlwort: for the language code "PLK" the words of
// the gross amount by the word table of the program directory;
// "***" for any other language, without the file, or when there are no words
// (an amount below 1 or too large).
QString BruttoZahlwort(const QString& sprachCode, const QString& programmVerzeichnis, Currency brutto);

} // namespace kh
