/*
 * Connects the purchase entry window and the supplement window to the program by filling two
 * structures of callbacks. Registration fills the supplement window's structure once and leaves a
 * handler with the menu; at each opening that handler builds a new set of purchase callbacks,
 * reports its hooks and moves it into the window. The callbacks look up the global modules only
 * when they run and test the pointers first, so an absent module ends in an empty or negative
 * result. Those that need session data keep a reference to dm, which must outlive them.
 */
#include "program/PurchaseEntryWiring.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "program/ComplaintReasons.h"
#include "program/DocumentRulesWiring.h"
#include "program/TextTemplateWiring.h"
#include "program/WindowHooks.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"
#include "documentflow/ui/TFrm_uebernahme.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/Tfrm_Passwort.h"
#include "core/ui/UiServices.h"
#include "documents/TDMBelegEK.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"
#include "masterdata/ui/TFrm_Adressen.h"
#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "masterdata/ui/TFrm_Pfandsuche.h"
#include "program/PartieWiring.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <memory>
#include <vector>

namespace kh {

namespace {

// Whether the main menu's entry of an action is enabled for the user.
bool menueErlaubt(const QString& aktion)
{
    // The first main window that holds an action of this name decides, even when the action is
    // disabled; further windows are not asked.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMainWindow*>(w))
            if (auto* a = menu->findChild<QAction*>(aktion))
                return a->isEnabled();
    }
    // With no such action in a main window there is no menu entry to go by, and the answer is yes.
    return true;
}

// The first row's KH_IND1 of a code list (empty when none).
QString ersteZeile(kh::db::Query& liste)
{
    // A closed list is opened here and stays open for later calls.
    if (!liste.Active())
        liste.Open();
    if (liste.IsEmpty())
        return {};
    // This moves the shared query's own cursor, so code that uses the same list must not count on
    // its row afterwards.
    liste.First();
    return liste.FieldByName(QStringLiteral("KH_IND1")).asString().trimmed();
}

// Builds the callbacks for one opening of the window. The user's directory and the line types are
// copied as values at this moment; what sits in a lambda is looked up again at each call. Keeping
// the structure for a later opening would therefore show old copies.
EKBelegUmgebung ekUmgebung(TDM_DB& dm)
{
    EKBelegUmgebung u;
    u.belegDruck = [](kh::db::DataSet& kopf) { StandarddruckDialog(kopf); };
    u.uebernahme = [](const QString& richtung, const QString& art) { Get_BelegWandeln(richtung, art); };
    u.auftragsInfo = [](kh::db::DataSet& auftrag) { ZeigeAuftragsInfo(auftrag, QApplication::activeWindow()); };
    u.context = [&dm] { return documentRulesContext(dm); };
    u.benutzerVerzeichnis = dm.Benutzer.directory;
    u.istSuperuser = [&dm] { return dm.Benutzer.isSuperuser(); };
    u.setBELagerKennzeichen = [&dm] { return dm.SetBELagerKennzeichen(); };
    u.sucheHauptArtikel = [&dm] {
        if (!DMBelegEK)
            return false;
        // The options are put together anew for each search, so a change to the option strings or
        // to lot management counts from the next search on.
        SuchOptionen o{dm.Parameter.stOptionen, dm.Parameter.vkOptionen, documentRulesContext(dm).ekOption(EkOpt::Partien)};
        return SucheHauptArtikel(DMBelegEK->TB_HA, DMBelegEK->TB_AR, &DMBelegEK->TB_PA, o, dm.Beleg) == 1;
    };
    u.suchePartie = [](qint64 lieferant, const QString& artikel, qint64& partie) {
        // Result 1 alone is not enough: a search that ends with 1 but leaves partie at 0 still
        // counts as no lot found.
        return DMSUCHEN && SucheArtikel(*DMSUCHEN, lieferant, artikel, partie) == 1 && partie != 0;
    };
    u.suchePfandkiste = [] {
        if (!DMSTAMM || !DMBelegEK || SuchePfandkiste(*DMSTAMM) != QDialog::Accepted)
            return false;
        // The dialog selects in the master-data module's table, but the entry works with the
        // purchase module's own one. The number is carried across and located there, and the
        // result is false if that table has no such row.
        const QVariant nummer = DMSTAMM->TB_Pfandart.FieldByName(QStringLiteral("PF_NUMMER")).value();
        return DMBelegEK->Tb_Pfandart.Locate(QStringLiteral("PF_NUMMER"), nummer);
    };
    u.sucheLieferant = [](const QString& vorgabe) -> qint64 {
        // Callers get 0 when no supplier was chosen, so 0 cannot serve as a real supplier number
        // here.
        if (!DMSTAMM || SucheLiefer(*DMSTAMM, vorgabe) != 1)
            return 0;
        return DMSTAMM->TB_Liefer.FieldByName(QStringLiteral("LI_NUMMER")).asInteger();
    };
    u.sucheBeleg = [&dm](qint64& nummer) {
        // The document type is read from dm at the moment of the search, so it must be set before;
        // "E" keeps the search on the purchase side, where the sales entry passes "V".
        return DMSUCHEN && SucheBeleg(*DMSUCHEN, nummer, QStringLiteral("E"), QString(dm.Beleg.art)) == 1 && nummer != 0;
    };
    u.passwort = [](const QString& caption) { return GetPasswortDialog(caption, QStringLiteral("system")); };
    u.lieferantenFenster = [] {
        // The right is checked before the module, so a user without it gets the message and no
        // window is built.
        if (!menueErlaubt(QStringLiteral("Lieferanten"))) {
            showInformation(QStringLiteral("Sie haben nicht genügend Rechte"));
            return;
        }
        if (!DMSTAMM)
            return;
        TFrm_Adressen fenster(lieferantenArt(), *DMSTAMM, QApplication::activeWindow());
        fenster.exec();
    };
    u.termin = [](qint64 lieferant, qint64 nummer) { NeuenTermin(nullptr, lieferant, QString::number(nummer)); };
    u.textVorlage = [](kh::db::DataSet& zeilen, int key) {
        if (DMBASIS)
            textVorlageEinfuegen(*DMBASIS, zeilen, key);
    };
    // The value lists are read anew with the keyboard row, as the window opens.
    u.reklamationen = [](QStringList& items, QStringList& values) { reklamationsgruende(items, values); };
    u.partieDialog = [](kh::db::DataSet& partie, kh::db::DataSet& zeilen) {
        PartieDialogUmgebung p;
        // Passing this callback is what lets a lot be created from the dialog; the sales entry
        // leaves it out. The module is tested again because the callback runs later than this
        // assignment.
        p.neuePartie = [] {
            if (DMBelegEK)
                DMBelegEK->PartieAnlegen();
        };
        zeigePartie(partie, &zeilen, p);
    };
    u.adrArtInfo = [](kh::db::DataSet& relation, kh::db::DataSet& zeilen) { ZeigeAdrArtInfo(relation, zeilen); };
    u.belegZusatz = [](kh::db::DataSet* auftrag, kh::db::DataSet* beleg, kh::db::DataSet* pos, QChar typ,
                       kh::db::DataSet* posZ, kh::db::DataSet* z, kh::db::DataSet* partie) {
        return BelegZUSATZ(auftrag, beleg, pos, typ, posZ, z, partie);
    };
    u.zahlungsbedingung = [](const QString& code, QVariantList& werte) {
        if (!DMBASIS)
            return false;
        kh::db::Query& zb = DMBASIS->Qy_B_Zb;
        if (!zb.Active())
            zb.Open();
        if (!zb.Locate(QStringLiteral("KH_IND1"), code.trimmed()))
            return false;
        // Cleared only once the code has been found, so an unknown code leaves the caller's list
        // as it was. Afterwards it holds five values that are told apart by position alone: KH_I1
        // at index 0, KH_C2 at index 2, KH_C3 at index 4.
        werte.clear();
        for (const char* f : {"KH_I1", "KH_I2", "KH_C2", "KH_I3", "KH_C3"})
            werte << zb.FieldByName(QLatin1String(f)).value();
        return true;
    };
    u.lagerortVorgabe = [] { return DMBASIS ? ersteZeile(DMBASIS->Qy_B_Lagerort) : QString(); };
    u.erntefirmaVorgabe = [] { return DMBASIS ? ersteZeile(DMBASIS->Qy_B_Erntefirma) : QString(); };
    u.allgemeineOptionAus = [&dm](int n) {
        // The reference changes dm's own option string, so later readers see the option off as
        // well. Options count from 1 and the string from 0: n = 3 sets index 2 to '0', and a
        // string of two characters stays unchanged.
        QString& o = dm.Parameter.stOptionen;
        if (o.size() >= n)
            o[n - 1] = u'0';
    };
    // Read as the window opens, as its other value lists.
    u.posarten = posArten(dm);
    return u;
}

// Fills the structure that belegZusatzUmgebung returns by reference, so the settings stay in place
// after this function ends. The ini file's name is copied now, while the rules context is asked
// for at each call.
void zusatzUmgebung(TDM_DB& dm)
{
    BelegZusatzUmgebung& u = belegZusatzUmgebung();
    u.iniDatei = dm.IniDatei;
    u.context = [&dm] { return documentRulesContext(dm); };
    u.vorgaben.ezStruktur = []() -> const EzStruktur* {
        if (!DMBASIS)
            return nullptr;
        // Opening reads the structure anew (and creates the row when there is none).
        DMBASIS->Qy_EZSTRUKTUR.Close();
        DMBASIS->Qy_EZSTRUKTUR.Open();
        // The caller receives a pointer to the module's own structure, not a copy, and must not
        // keep it beyond the module's life.
        return &DMBASIS->EZStruktur;
    };
    u.sucheKunde = []() -> kh::db::DataSet* {
        if (!DMSTAMM || SucheKunden(*DMSTAMM, QString()) != 1)
            return nullptr;
        // The live table is returned, so the caller reads the chosen customer from its current
        // row.
        return &DMSTAMM->TB_Kunden;
    };
    u.sucheBearbeiter = [] {
        QVariant wert;
        PG_SucheMA(wert);
        return wert.isNull() ? QString() : wert.toString();
    };
    u.drucken = [](const QList<kh::db::DataSet*>& daten, const QString& maske) {
        if (!DMGLOBAL)
            return;
        // The pipelines receive bare pointers to these sources, so the vector has to live until
        // the dialog is done. Holding them by unique_ptr keeps their addresses fixed while the
        // vector grows.
        std::vector<std::unique_ptr<report::DataSetSource>> quellen;
        // Datasets and pipelines are paired by index and the shorter side ends the loop: of three
        // datasets with two pipelines, the third is left out.
        for (int i = 0; i < daten.size() && i < int(DMGLOBAL->BDEPDaten.size()); ++i) {
            quellen.push_back(std::make_unique<report::DataSetSource>(*daten.at(i)));
            report::Pipeline& p = DMGLOBAL->BDEPDaten[size_t(i)];
            p.setVisible(true);
            p.setSource(quellen.back().get());
            // A dataset without a name is numbered from 1, so the one at index 2 appears as
            // BDEPDaten_3.
            p.setUserName(daten.at(i)->name().isEmpty() ? QStringLiteral("BDEPDaten_%1").arg(i + 1) : daten.at(i)->name());
        }
        try {
            ZeigeDruckDialog(quellen.empty() ? nullptr : quellen.front().get(), nullptr, maske,
                             QStringLiteral("Belegzusatzinformationen"));
        } catch (...) {
            // The standard setting is restored on failure too, while the sources still exist,
            // before the exception goes on to the caller.
            DMGLOBAL->SetBDEPStandard();
            throw;
        }
        DMGLOBAL->SetBDEPStandard();
    };
    u.info = [] {
        GetInfoText({QStringLiteral("Belegzusatzinformationen"), QString(), QStringLiteral("ZUSATZTEXTE"), QString(),
                     QStringLiteral("ERZEUGER EO-Abrechnung"), QString(),
                     QStringLiteral("FRACHTKOSTEN ( VK-Rechnungen/Auftrag )"), QString(),
                     QStringLiteral("NEBENKOSTEN  (EK-Rechnungen )")});
    };
}

} // namespace

// The supplement services are set first and do not depend on the purchase module; the handler
// tests DMBelegEK only when the menu entry is used, so the module may be created after this call.
void registerPurchaseEntryWindows(TDM_DB& dm)
{
    zusatzUmgebung(dm);
    TFRM_MENUE::registerWindow(EKBelegFensterKlasse, [&dm](QWidget* owner, const MenuEntryDef& entry) {
        if (!DMBelegEK)
            return;
        std::unique_ptr<TFrm_EKBeleg> fenster;
        if (!runTagged(QStringLiteral("EK-(1) "), [&] {
                EKBelegUmgebung u = ekUmgebung(dm);
                // The hooks must be read here, before the next statement moves u into the window
                // and leaves it without dependable content.
                reportHooks(EKBelegFensterKlasse, hooksOf(u));
                fenster = std::make_unique<TFrm_EKBeleg>(*DMBelegEK, std::move(u), owner);
            })
            || !fenster)
            return;
        fenster->setWindowTitle(entry.windowCaption);
        fenster->exec();
    });
}

} // namespace kh
