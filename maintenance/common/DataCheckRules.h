#pragma once
// The row tests of the data check, on plain values.
//   stockFactorOk   BP_LAGFAKT fits direction and type: the factor the
//                   bookings use (GB_SETLAGERFAKTOR) for sales N, F, L, R, G,
//                   K, purchase B, L, R, G, K and stock batches A, Z; text
//                   lines and lines without kind pass; every other pair fails.
//   documentFindings "/Nullbeleg", "/Adresse", "/Belegnummer", and for
//                   invoices, credit notes and complaints "/Offener Posten"
//                   when BE_OP is off by more than 0.001 from what the
//                   header rule gives.
//   lineFindings    "/Lagerfaktor", "/Adresse", "/Belegnummer", "/Lieferdatum",
//                   "/Belegdatum", and "/Belegkopf" for a sales or purchase
//                   line whose document is not there.
// Findings come prefixed with "=>" when there are any, empty otherwise.

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace kh {

bool stockFactorOk(const QString& kennzeichen, const QString& belegart, const QString& posart, const QVariant& lagfakt);

struct CheckedDocument
{
    QString kennzeichen, belegart;
    QVariant nummer, adressnr;
    kh::Currency netto, brutto, zahlbetrag, skbetrag, op;
};
QString documentFindings(const CheckedDocument& d);

struct CheckedLine
{
    QString kennzeichen, belegart, posart;
    QVariant lagfakt, adressnr, belegnummer, liefdat, datum;
    bool headerMissing = false;
};
QString lineFindings(const CheckedLine& l);

} // namespace kh
