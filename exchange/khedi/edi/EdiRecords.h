#pragma once
// One document header and one document line as the EDI writers read them,
// taken from the current rows of the documents and lines queries.

#include "core/base/Currency.h"

#include <QDate>
#include <QString>

#include <array>

namespace kh::db { class DataSet; }

namespace kh::khedi {

// A one-letter code (document type, line type) compared without a string compare.
inline bool isCode(const QString& code, char letter)
{
    return code.size() == 1 && code.front() == QLatin1Char(letter);
}

struct EdiBeleg
{
    QString kennzeichen, belegart;
    qint64 nummer = 0;
    qint64 adressnr = 0;
    QDate datum, liefdat;
    QString button, urbeleg, nummerLieferant, auftrag, exnummer, waehrbez;
    QString iln, name1, strasse, plz, ort;
    QString lIln, lName1, lStrasse, lPlz, lOrt;
    Currency warenwert, netto, brutto;
    double rabatt = 0, verguetung = 0;
    int zb = 0, zbTage1 = 0, zbTage = 0;
    double zbSk1 = 0;
    std::array<double, 4> stsatz{};
    std::array<Currency, 4> nettoSlot{};
    std::array<Currency, 4> steuer{};

    bool gutschrift() const { return isCode(belegart, 'G'); }
    // "381" for a credit note, "380" otherwise.
    QString belegTyp() const { return gutschrift() ? QStringLiteral("381") : QStringLiteral("380"); }
};

struct EdiPosition
{
    int posnr = 0;
    QString posart;
    qint64 adressnr = 0;
    QString hauptartikel, bezeichnung, eancode;
    int preisart = 0;
    double kartAnzahl = 0, stKg = 0, menge = 0;
    Currency einzelpreis, warenwert, netto;
    double rabatt = 0, stsatz = 0, verguetung = 0, entsorgung = 0;
    // The customer's article record ('K', 'A', customer, main article).
    bool aaFound = false;
    QString aaArtikel, aaEan;
};

EdiBeleg readBeleg(kh::db::DataSet& ds);
EdiPosition readPosition(kh::db::DataSet& ds);

} // namespace kh::khedi
