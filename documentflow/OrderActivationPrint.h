#pragma once
// What the activation dialog does besides the activation itself: its saved
// choices (document types and the two print boxes, kept between runs in
// KISTENHOF.INI), the template names it shows and printing the order on the
// supplier's ("FO_AUEK") or the customer's ("FO_AUVK") order form after the
// documents were committed. The printout shows the order, not the new
// documents.

#include "documentflow/PrinterAccess.h"

#include <QString>

#include <functional>

namespace kh::report { class Report; }

namespace kh {

class TDMAUFTRAG;
class TDMREPORT;

inline const QString AktivDruckEK = QStringLiteral("FO_AUEK");
inline const QString AktivDruckVK = QStringLiteral("FO_AUVK");

// Radio-group positions: purchase 0 none, 1 "B", 2 "L", 3 "R";
// sales 0 none, 1 "L", 2 "R".
struct AktivAuswahl
{
    int ek = 2;
    int vk = 1;
    bool ekDrucken = true;
    bool vkDrucken = true;
};

// Section "AUFTRAGAKTIV" of the file; unreadable or out-of-range values fall
// back to the defaults above.
AktivAuswahl ladeAktivAuswahl(const QString& iniDatei);
void speichereAktivAuswahl(const QString& iniDatei, const AktivAuswahl& auswahl);

// Loads the print form of a key into the report; false when there is none
// or it cannot be loaded.
using AktivReportLader = std::function<bool(const QString& key, report::Report& report)>;

// The file name (without directory) of the template of a key, or
// "REPORT nicht vorhanden".
QString aktivFormularName(const QString& key, const AktivReportLader& lade);

// Prints the order the module stands on with the template of key: the
// document pipeline limited to the order's header, its lines, the order row
// and (customer copy) the customer-article data. Prints nothing and answers
// false when the template does not load. Errors are thrown; the pipelines
// are unbound in every case.
bool druckeAuftrag(TDMREPORT& dm, TDMAUFTRAG& auftrag, const QString& key, const AktivReportLader& lade,
                   PrinterAccess& drucker);

} // namespace kh
