/*
 * Shows a fixed help text in a read-only pane with a button that closes the dialog; it reads no
 * data and keeps no settings.
 */
#include "exchange/khedi/ui/Tfrm_info.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh::khedi {

Tfrm_info::Tfrm_info(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    auto* l = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    // The adjacent literals join into one string, so each line needs its own \n and the leading
    // blanks make the indentation. The text is constant: it does not follow changes to the
    // converters or the counters and has to be edited here by hand.
    Memo->setPlainText(QStringLiteral(
        "Nachrichtentyp: INVOICE\n\n"
        "Empfänger und Konverter:\n"
        "  EDEKA  - Konverter von Seeburger\n"
        "  REWE   - TRUedx Connect\n"
        "  VMR    - Inhouse-Konverter von Dornhal\n\n"
        "Voraussetzungen:\n"
        "  ILN des Rechnungsstellers in den Programmparametern\n"
        "  ILN und EDI-Kennzeichen im Kundenstamm\n"
        "  ILN der Lieferadressen\n\n"
        "Bedienung:\n"
        "  Selektion eingeben, EDI-Kunden wählen, prüfen, aufbereiten,\n"
        "  exportieren, Protokolle drucken (Rechnungslistentyp 393 konstant)\n\n"
        "Rechnungslistenzähler in KHBASIS, Beispiel Kunde 10102:\n"
        "  KH_ART = NK, KH_IND1 = AMS, KH_IND2 = 10102,\n"
        "  KH_I1 = 1, KH_I2 = 999, KH_I3 = 1"));
    l->addWidget(Memo);
    auto* close = new QPushButton(QStringLiteral("schließen"), this);
    // accept() ends the dialog, whether it was opened with exec() or with show().
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(close);
    resize(520, 420);
}

} // namespace kh::khedi
