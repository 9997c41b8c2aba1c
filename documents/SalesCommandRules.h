#pragma once
// The rules behind the sales entry window's commands that need no widgets:
// which buttons and menu entries a document type enables, when a supplement
// of a kind may open, the archived source document of a line, and the
// freight-check colour of a line.

#include "documents/rules/DocumentRulesContext.h"

#include <QChar>
#include <QString>

namespace kh {

// What the document type enables on activation (cash sale counted in).
struct VKTypSchalter
{
    bool kopie = false;           // "Übernahme": invoice outside cash sale, delivery note, credit note
    bool zahlung = false;         // payment: invoice, credit note
    bool pfand = false;           // deposit invoice: invoice
    bool op = false;              // open items: every type but the offer
    bool auftrag = false;         // the order table and its command: invoice, delivery note
    bool archiv = false;          // archive: delivery note, invoice
    bool partie = false;          // "Partie bearbeiten": lot management, offers only with option 70
    bool reklamationGruppe = false;  // complaint group: complaint, credit note
    bool belegZusatz = false;     // "BelegZusatz" and the supplement table: invoice, credit note, complaint
    bool frachtcheck = false;     // the freight-check panel: option 53 off
    // The supplement menu.
    bool zusatztexte = false;     // credit note, invoice
    bool frachtkosten = false;    // invoice
    bool auftragMenue = false;    // invoice
    bool reklamation = false;     // complaint
};
VKTypSchalter vkTypSchalter(const DocumentRulesContext& c);

// Whether a supplement of kind art ("Z", "F" or "R") may open for the
// document type and its order number. A refusal may carry a message
// ("keine Auftrag vorhanden !" for freight costs without an order).
struct VKZusatzPruefung
{
    bool erlaubt = false;
    QString meldung;
};
VKZusatzPruefung vkZusatzPruefen(QChar art, QChar typ, qint64 urauftrag);

// The archived delivery note a line came from ("VL_<number>.pdf") and the
// message when it is missing.
QString vkUrbelegDatei(qint64 urbeleg);
QString vkUrbelegFehlt(qint64 urbeleg);

// The freight-check panel turns red for an article line without a freight factor.
bool vkFrachtRot(const QString& posart, double dsdfakt);

} // namespace kh
