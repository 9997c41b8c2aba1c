/*
 * Fills the sales window's callbacks for its line and supplement commands; vkUmgebung calls it
 * while building the structure for an opening. The callbacks pass the window's datasets straight
 * on to the dialogs.
 */
#include "program/SalesCommandWiring.h"

#include "core/app/TDM_DB.h"
#include "program/ComplaintReasons.h"
#include "core/ui/GlobalWidgets.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"
#include "program/PartieWiring.h"

#include <QApplication>

namespace kh {

void vkBefehleVerdrahten(VKBelegUmgebung& u, TDM_DB& dm)
{
    u.auftragsInfo = [](kh::db::DataSet& auftrag) { ZeigeAuftragsInfo(auftrag, QApplication::activeWindow()); };
    u.belegZusatz = [](kh::db::DataSet* auftrag, kh::db::DataSet* beleg, kh::db::DataSet* pos, QChar typ,
                       kh::db::DataSet* posZ, kh::db::DataSet* z, kh::db::DataSet* partie) {
        return BelegZUSATZ(auftrag, beleg, pos, typ, posZ, z, partie);
    };
    // Sales lines take existing lots only: no new lot from here.
    u.partieDialog = [](kh::db::DataSet& partie, kh::db::DataSet& zeilen) { zeigePartie(partie, &zeilen); };
    u.adrArtInfo = [](kh::db::DataSet& relation, kh::db::DataSet& zeilen) { ZeigeAdrArtInfo(relation, zeilen); };
    u.dokumentOeffnen = [](const QString& datei) { OpenDokument(datei); };
    // Copied as the structure is built, so a later change of user directory does not reach a
    // window already open.
    u.benutzerVerzeichnis = dm.Benutzer.directory;
    u.reklamationen = [](QStringList& items, QStringList& values) { reklamationsgruende(items, values); };
    u.allgemeineOptionAus = [&dm](int n) {
        // Works on dm's own string, which the article searches read afterwards. With n = 1 the
        // first character becomes '0'; a string shorter than n is left alone.
        QString& o = dm.Parameter.stOptionen;
        if (o.size() >= n)
            o[n - 1] = u'0';
    };
}

} // namespace kh
