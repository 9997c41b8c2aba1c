// The end of a document's line entry in "Warenausgangsbeleg" (Esc in the
// line grid): the rules of SalesEntryEnd with the window's print command,
// payment command, cash dialog and the program's cash payment.
#include "documents/ui/TFrm_VKBeleg.h"

#include "documents/SalesEntryEnd.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/VKBelegposGrid.h"

#include "core/ui/UiServices.h"

#include <QLineEdit>
#include <QPushButton>

namespace kh {

void TFrm_VKBeleg::ErfassungBeenden()
{
    VKEndeDienste d;
    d.druckenMoeglich = Bt_Drucken->isEnabled();
    d.zahlungMoeglich = BB_Zahlung->isEnabled();
    d.drucken = [this] { DruckenClick(); };
    d.zahlungErfassen = [this] { ZahlungClick(); };
    d.kasse = [](Currency betrag, Currency& gegeben) { return ShowKasse(betrag, gegeben) == EntryDialogOk; };
    if (m_umgebung.barZahlung)
        d.zahlungBuchen = [this](Currency betrag, Currency gegeben) { m_umgebung.barZahlung(m_dm, betrag, gegeben); };
    d.protokoll = [this](const QString& text) {
        if (m_umgebung.protokoll)
            m_umgebung.protokoll(QStringLiteral("KASSE"),
                                 m_dm.TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), text);
    };
    const VKGrid grid = static_cast<VKBelegposGrid*>(DBG_Belegpos)->grid();
    runTagged(QString(), [&] { VKErfassungBeenden(grid, ctx(), m_dm.TB_BelegVK, d); });
    Ed_Nummer->setFocus();
}

} // namespace kh
