/*
 * Builds the callbacks of the sales entry window and registers the window with the menu. Each
 * opening calls vkUmgebung, which sets the basic services and lets three helpers add the line,
 * command and cash payment parts; the result is then moved into the window. Much of the work runs
 * through shared state: the document type in dm.Beleg steers searching and numbering, and the
 * current row of the master-data customer table carries the chosen customer from one callback to
 * the next.
 */
#include "program/SalesEntryWiring.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/SalesEntryEndWiring.h"
#include "program/SalesCommandWiring.h"
#include "program/SalesLineWiring.h"
#include "program/WindowHooks.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/Tfrm_Passwort.h"
#include "core/ui/UiServices.h"
#include "documentflow/SalesPayment.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_OPForm.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/ui/TFrm_ZahlMaske.h"
#include "documentflow/ui/TFrm_uebernahme.h"
#include "documents/TDMBelegVK.h"
#include "documents/TDMPROCS.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "masterdata/AddressRules.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_Adressen.h"
#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Belegsuche.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <memory>
#include <optional>

namespace kh {

namespace {

// Whether the main menu's entry of an action is enabled for the user (the rights walk).
bool menueErlaubt(const QString& aktion)
{
    // The search ends at the first main window that has the action, and its enabled state is the
    // answer; if there is none, the user is let through.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMainWindow*>(w))
            if (auto* a = menu->findChild<QAction*>(aktion))
                return a->isEnabled();
    return true;
}

} // namespace

// The returned structure refers to dm, which must outlive the window that uses it. The archive
// directory is copied, so the structure has to be built anew for each opening.
VKBelegUmgebung vkUmgebung(TDM_DB& dm)
{
    VKBelegUmgebung u;
    u.context = [&dm] { return documentRulesContext(dm); };
    // This sets the shared type that sucheBeleg and neueBelegNummer read later, so it has to be
    // called before either of them.
    u.setBelegArt = [&dm](QChar typ) { dm.Beleg.art = typ; };
    u.setBELagerKennzeichen = [&dm] { return dm.SetBELagerKennzeichen(); };
    u.istSuperuser = [&dm] { return dm.Benutzer.isSuperuser(); };
    u.userRecht = [&dm](int recht) { return dm.CheckUserRecht(recht); };
    u.passwort = [] { return GetPasswortDialog(QStringLiteral("Passwort"), QStringLiteral("system")); };
    u.kundeFinden = [](qint64 nummer) {
        // On success the table stands on the customer found, and kundenArt reads from that row.
        return DMSTAMM && DMSTAMM->TB_Kunden.Locate(QStringLiteral("KD_NUMMER"), nummer);
    };
    u.sucheKunde = [](const QString& vorgabe) { return DMSTAMM && SucheKunden(*DMSTAMM, vorgabe) == 1; };
    u.kundenArt = [](qint64& sammel, qint64& zahlart) {
        if (!DMSTAMM)
            return;
        // Reads whatever row the customer table stands on, so a successful kundeFinden or
        // sucheKunde has to come first. Without the master-data module both values keep what the
        // caller put in.
        sammel = DMSTAMM->TB_Kunden.FieldByName(QStringLiteral("KD_SAMMELRECHNUNG")).asInteger();
        zahlart = DMSTAMM->TB_Kunden.FieldByName(QStringLiteral("KD_ZAHLART")).asInteger();
    };
    u.sucheBeleg = [&dm](qint64& nummer) {
        // A search that ends with 1 but leaves the number at 0 is treated as nothing chosen, so
        // the caller never gets true with an empty number.
        return DMSUCHEN && SucheBeleg(*DMSUCHEN, nummer, QStringLiteral("V"), QString(dm.Beleg.art)) == 1 && nummer != 0;
    };
    u.kundenFenster = [] {
        // The customer master entry of the menu carries the user's master-data right.
        if (!menueErlaubt(QStringLiteral("Kunden"))) {
            showInformation(QStringLiteral("Sie haben nicht genügend Rechte"));
            return;
        }
        if (!DMSTAMM)
            return;
        TFrm_Adressen fenster(kundenArt(), *DMSTAMM, QApplication::activeWindow());
        fenster.exec();
    };
    u.protokoll = [&dm](const QString& aktion, qint64 nummer, const QString& text) {
        // A procedure object is made for the single entry and destroyed when the lambda ends.
        TDMPROCS procs(dm.DB());
        procs.SP_SETPROTOKOLL(dm.Benutzer.name, aktion, nummer, text);
    };
    u.neueBelegNummer = [&dm](qint64& nummer) {
        // No number is drawn while the document type is unset: the null check comes first and the
        // result is false.
        return !dm.Beleg.art.isNull() && dm.NeueBelegNUMMER(QStringLiteral("V"), QString(dm.Beleg.art), nummer);
    };
    u.zahlung = [&dm](TDMBelegVK& vk) {
        if (!DMOP) {
            showInformation(QStringLiteral("Die Zahlungserfassung ist in diesem Programmstand noch nicht vorhanden !"));
            return;
        }
        // The payment table is opened on first use and not closed here, so a further payment finds
        // it open.
        if (!vk.Tb_ZahlungVK.Active())
            vk.Tb_ZahlungVK.Open();
        // The payment form is passed in as a callback, which leaves it to VKZahlung when the input
        // is asked for. It works on the same payment, customer and document tables as the booking.
        VKZahlung(*DMOP, vk.Tb_ZahlungVK, vk.TB_BelegVK, vk.Tb_KdVK, documentRulesContext(dm), [&vk] {
            return BucheZahlung(false, QStringLiteral("Kundenzahlung"), vk.Tb_ZahlungVK, &vk.Tb_KdVK, &vk.TB_BelegVK,
                                QApplication::activeWindow());
        });
    };
    u.uebernahme = [](const QString& richtung, const QString& art) { Get_BelegWandeln(richtung, art); };
    u.drucken = [](kh::db::DataSet& kopf) { StandarddruckDialog(kopf); };
    u.offenePosten = [](qint64 adresse) { ShowOPForm(0, adresse); };
    u.pfandInfo = [](const QString& art, qint64 nummer) {
        if (!DMQUERY)
            return;
        kh::db::Query& q = DMQUERY->QAusw;
        // QAusw is shared, so an earlier result is closed before the statement is replaced.
        q.Close();
        q.setSQL(QStringLiteral("SELECT BP_HAUPTARTIKEL, BP_BEZEICHNUNG, ANZAHL FROM SUMPFAND "
                                "WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = :ART AND BP_BELEGNUMMER = :NR "
                                "ORDER BY BP_HAUPTARTIKEL"));
        // Type and number go in as parameters and need no quoting; only the 'V' for the sales side
        // is fixed in the statement.
        q.setParam(QStringLiteral("ART"), art);
        q.setParam(QStringLiteral("NR"), nummer);
        q.Open();
        // The labels are set after Open, when the fields of the result exist, and before GetDaten
        // shows them as headings.
        q.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setDisplayLabel(QStringLiteral("Pfand"));
        q.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setDisplayLabel(QStringLiteral("Bezeichnung"));
        q.FieldByName(QStringLiteral("ANZAHL")).setDisplayLabel(QStringLiteral("Menge"));
        try {
            GetDaten(q);
        } catch (...) {
            // The shared query is closed on this path as well, so a failed display does not leave
            // it open for its next user.
            q.Close();
            throw;
        }
        q.Close();
    };
    u.archivVerzeichnis = dm.ArchivVerzeichnis;
    u.lieferAdresseSuchen = [](kh::db::DataSet& adressen) { return LieferAdresseSuchen(adressen) == 1; };
    u.termin = [](qint64 kunde, qint64 nummer) { NeuenTermin(nullptr, kunde, QString::number(nummer)); };
    u.rabatte = [](kh::db::DataSet& kopf) { return SetRabatte(kopf); };
    vkZeilenVerdrahten(u, dm);
    vkBefehleVerdrahten(u, dm);
    // Has to come after u.context is set above, because it copies that callback instead of looking
    // it up later.
    vkBarZahlungAnschliessen(u);
    return u;
}

void registerSalesEntryWindows(TDM_DB& dm)
{
    TFRM_MENUE::registerWindow(VKBelegFensterKlasse, [&dm](QWidget* owner, const MenuEntryDef&) {
        if (!DMBelegVK)
            return;
        std::unique_ptr<TFrm_VKBeleg> fenster;
        // The window is created inside the tagged run but kept outside it, so it can be shown
        // afterwards. If the run reports failure or leaves no window, the handler ends without
        // opening the customer table.
        if (!runTagged(QStringLiteral("VK-(1) "), [&] {
                VKBelegUmgebung u = vkUmgebung(dm);
                // The hooks are taken before u is moved into the window; read afterwards, they
                // could appear empty.
                reportHooks(VKBelegFensterKlasse, hooksOf(u));
                fenster = std::make_unique<TFrm_VKBeleg>(*DMBelegVK, std::move(u), owner);
            })
            || !fenster)
            return;
        // Typed customer numbers are located, and chosen customers copied, through the
        // master-data customer table: it stays open while the window is, and is closed
        // afterwards only when it was opened here.
        struct KundenOffen {
            // Null means there is nothing to close. As a local object the guard also closes the
            // table when exec throws, and being declared after fenster it does so before the
            // window is destroyed.
            kh::db::Table* tabelle = nullptr;
            ~KundenOffen()
            {
                if (tabelle)
                    tabelle->Close();
            }
        } kunden;
        if (DMSTAMM && !DMSTAMM->TB_Kunden.Active()) {
            DMSTAMM->TB_Kunden.Open();
            // Set only after Open has succeeded; if Open throws, the guard still holds null and
            // leaves the table alone.
            kunden.tabelle = &DMSTAMM->TB_Kunden;
        }
        fenster->exec();
    });
}

} // namespace kh
