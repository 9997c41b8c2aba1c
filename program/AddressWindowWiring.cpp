/*
 * Puts the customer and supplier windows behind their menu entries. Both go through registerOne,
 * which differs only in the AdressArt it is given. Choosing an entry builds a new window, fills in
 * its caption, directories and file dialog, reports its hooks and runs it modally, so no window
 * outlives its opening.
 */
#include "program/AddressWindowWiring.h"

#include "core/app/TDM_DB.h"
#include "program/HookList.h"
#include "program/WindowHooks.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Adressen.h"

#include <QFileDialog>
#include <QStringList>

#include <memory>

namespace kh {

// Parts are taken in pairs: "A|*.a|B|*.b" becomes "A (*.a);;B (*.b)". A last part without a
// partner is dropped, and an empty filter gives an empty string.
QString dialogFilter(const QString& filter)
{
    const QStringList teile = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < teile.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(teile[i], teile[i + 1]);
    return out.join(QStringLiteral(";;"));
}

namespace {

void registerOne(const QString& windowClass, const AdressArt& art, TDMSTAMM& stamm)
{
    // Both references are kept for later openings, so art and stamm must outlive the registration.
    TFRM_MENUE::registerWindow(windowClass, [&art, &stamm](QWidget* owner, const MenuEntryDef& entry) {
        std::unique_ptr<TFrm_Adressen> window;
        if (!runTagged(art.tag + QStringLiteral("-(1) "), [&] { window = std::make_unique<TFrm_Adressen>(art, stamm, owner); })
            || !window)
            return;
        window->setWindowTitle(entry.windowCaption);
        if (DM_DB) {
            window->DokumenteVerzeichnis = DM_DB->DokumenteVerzeichnis;
            window->ExportVerzeichnis = DM_DB->ExportVerzeichnis;
        }
        TFrm_Adressen* w = window.get();
        window->DateiWaehlen = [w](const QString& dir, const QString& filter) {
            return QFileDialog::getOpenFileName(w, QString(), dir, dialogFilter(filter));
        };
        reportHooks(entry.windowClass, hooksOf(*window));
        window->exec();
    });
}

} // namespace

void registerAddressWindows(TDMSTAMM& stamm)
{
    registerOne(QStringLiteral("TFrm_Kunden"), kundenArt(), stamm);
    registerOne(QStringLiteral("TFrm_Liefer"), lieferantenArt(), stamm);
}

} // namespace kh
