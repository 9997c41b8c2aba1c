/*
 * Creates the order and the settlement module and connects the order, settlement and commission
 * windows to the program's dialogs, parameters and data modules. addOrders enters both module
 * factories and registers the procedures and the three menu windows; the windows themselves are
 * built when their entry is opened. formServices and the lambda for the settlement window fill the
 * callbacks, which reach shared state through references to the central module and through the
 * global module pointers. The referenced modules must therefore outlive the windows. Rule
 * decisions on orders go through orderContext, which is asked anew at nearly all places so that
 * changed parameters take effect.
 */
#include "program/OrderWiring.h"

#include "program/DocumentRulesWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/WindowHooks.h"
#include "program/ModuleHolder.h"
#include "documents/ui/EntryDialogs.h"

#include "documentflow/OrderActivation.h"
#include "documentflow/OrderActivationPrint.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/OrderNumbers.h"
#include "documentflow/TDMAUFAB.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/TFrm_AUAbrechnung.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "documentflow/ui/TFrm_AUProvision.h"
#include "documentflow/ui/TFrm_Aktiv.h"
#include "documentflow/ui/TFrm_Standarddruck.h"

#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"

#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_Belegsuche.h"
#include "masterdata/ui/TFrm_Adressen.h"
#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "masterdata/ui/TFrm_Pfandsuche.h"

#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/ui/GlobalWidgets.h"

#include <QApplication>
#include <QCoreApplication>

#include <stdexcept>

namespace kh {

namespace {

// Orders are sales documents of kind "F", whatever the menu last opened.
DocumentRulesContext orderContext(TDM_DB& dm)
{
    // Options and currency factor come from the general context; the three fields below are
    // overridden in this local context, so the program's current document kind stays as it is.
    DocumentRulesContext c = documentRulesContext(dm);
    c.richtung = u'V';
    c.belegArt = u'F';
    c.barverkauf = false;
    return c;
}

// Keeps the order module as a member, so it is destroyed together with this object. The global is
// set in the constructor body, after the module is complete; if building the module throws, the
// body is not reached.
class AuftragModule : public QObject
{
public:
    AuftragModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , module(dm.DB(), services(dm))
    {
        DMAUFTRAG = &module;
    }
    // Static because it runs in the initializer list, before the module exists. The callbacks
    // capture dm by reference and read user and parameters at the time of the call.
    static OrderModuleServices services(TDM_DB& dm)
    {
        OrderModuleServices s;
        s.context = [&dm] { return orderContext(dm); };
        s.defaults = [&dm] {
            RecordDefaultsContext d;
            d.benutzer = dm.Benutzer.name;
            return d;
        };
        s.neueBelegNummer = [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); };
        // Read once, while the order module is being created: if DMSTAMM does not exist by then,
        // the module receives a null pointer.
        s.lieferStamm = DMSTAMM ? &DMSTAMM->TB_Liefer : nullptr;
        return s;
    }
    TDMAUFTRAG module;
};

class AufabModule : public QObject
{
public:
    // The factor is a callback, so a value changed later in DMSTAMM counts at the next call;
    // 1.95583 serves while DMSTAMM is null.
    AufabModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , module(dm.DB(), [] { return DMSTAMM ? DMSTAMM->HauswaehrungFaktor : 1.95583; })
    {
        DMAUFAB = &module;
    }
    TDMAUFAB module;
};


// Most callbacks hold references to the three modules, so the structure and the window that
// receives it must not outlive them. The search dialogs answer with a number, of which 1 alone is
// passed on as success.
OrderFormServices formServices(TDM_DB& dm, TDMSTAMM& stamm, TDMAUFTRAG& auftrag)
{
    OrderFormServices s;
    s.context = [&dm] { return orderContext(dm); };
    s.kunden = &stamm.TB_Kunden;
    s.liefer = &stamm.TB_Liefer;
    s.sucheKunden = [&stamm](const QString& preset) { return SucheKunden(stamm, preset) == 1; };
    s.sucheLiefer = [&stamm](const QString& preset) { return SucheLiefer(stamm, preset) == 1; };
    s.sucheArtikel = [&dm, &auftrag] {
        SuchOptionen opt;
        opt.st = dm.Parameter.stOptionen;
        opt.vk = dm.Parameter.vkOptionen;
        // Both tables are opened on demand; one that is already active is left as it is.
        if (!auftrag.TB_HA.Active())
            auftrag.TB_HA.Open();
        if (!auftrag.TB_AR.Active())
            auftrag.TB_AR.Open();
        return SucheHauptArtikel(auftrag.TB_HA, auftrag.TB_AR, nullptr, opt, dm.Beleg) == 1;
    };
    s.suchePfand = [&stamm, &auftrag] {
        if (SuchePfandkiste(stamm) != 1)
            return false;
        // The pick is made in the master table, but the order module has a table of its own, which
        // has to be moved to the same PF_NUMMER. If that number is not found there, the pick
        // counts as failed.
        return auftrag.Tb_Pfandart.Locate(QStringLiteral("PF_NUMMER"),
                                          stamm.TB_Pfandart.FieldByName(QStringLiteral("PF_NUMMER")).value());
    };
    s.sucheBeleg = [](qint64& nummer) {
        return DMSUCHEN && SucheBeleg(*DMSUCHEN, nummer, QStringLiteral("V"), QStringLiteral("F")) == 1;
    };
    s.setBelegArt = [](const QString& r, const QString& a) { SetBelegArt(r, a); };
    s.partieSchalter = [&dm](bool on) {
        // A reference, so the switch changes the program's parameter itself. The old state is
        // returned to let the caller put it back. With "1" and on = true the string is padded to
        // "1000", becomes "1001", and false is returned.
        QString& ek = dm.Parameter.ekOptionen;
        if (ek.size() < 4)
            ek = ek.leftJustified(4, u'0');
        const bool before = ek.at(3) == u'1';
        ek[3] = on ? u'1' : u'0';
        return before;
    };
    s.programmVerzeichnis = [] { return QCoreApplication::applicationDirPath(); };
    s.lieferAdresseSuchen = [](kh::db::DataSet& adressen) { return LieferAdresseSuchen(adressen) == 1; };
    s.textVorlage = [](kh::db::DataSet& zeilen, int key) {
        if (DMBASIS)
            DMBASIS->TextVorlage(zeilen, key);
    };
    s.drucken = [&auftrag] { StandarddruckDialog(auftrag.Tb_Beleg); };
    // The header percentages in their dialog; true when confirmed.
    s.rabattDialog = [](kh::db::DataSet& kopf) { return SetRabatte(kopf) == EntryDialogOk; };
    s.positionsInfo = [](kh::db::DataSet& lines) { ZeigeBelegPosInfo(lines); };
    s.kalkulation = [](kh::db::DataSet&, kh::db::DataSet& lines) { ZeigeKalkulation(lines); };
    s.gridLoeschen = [&dm](QTableView* grid) {
        return EraseDatengrid(QStringLiteral("Frm_AUBeleg"), grid, dm.Benutzer.directory, dm.Parameter.stOptionen);
    };
    // Activation, services and dialog live on the stack for one run. The dialog works on the
    // activation object, which is therefore declared before it, and exec() holds them all until
    // the dialog closes.
    s.aktivieren = [&dm, &auftrag] {
        ActivationServices a;
        a.context = [&dm] { return orderContext(dm); };
        a.setBelegArt = [](const QString& r, const QString& art) { SetBelegArt(r, art); };
        a.pfandAutomatik = [&dm](bool vkOn, bool ekOn) {
            QString& vk = dm.Parameter.vkOptionen;
            QString& ek = dm.Parameter.ekOptionen;
            // Padding makes the positions 8 and 5 exist; longer strings keep their length. With vk
            // "1" and vkOn = true it becomes "100000000", the old state reads false, and the
            // result is "100000001".
            vk = vk.leftJustified(9, u'0');
            ek = ek.leftJustified(6, u'0');
            // Must be read before the two assignments, or the caller would get the new state back
            // and could not restore the old one.
            const std::pair before{vk.at(8) == u'1', ek.at(5) == u'1'};
            vk[8] = vkOn ? u'1' : u'0';
            ek[5] = ekOn ? u'1' : u'0';
            return before;
        };
        OrderActivation activation(auftrag, DMBelegEK, DMBelegVK, a);
        // Asks for the print services at every call. Without a loader the answer is false; without
        // a directory routine the loader gets an empty path.
        const AktivReportLader lade = [](const QString& key, report::Report& r) {
            const StandarddruckServices& s = standarddruckServices();
            return s.ladeDruckReport && s.ladeDruckReport(key, r, s.reportVerzeichnis ? s.reportVerzeichnis() : QString());
        };
        AktivDialogServices d;
        d.iniDatei = dm.IniDatei;
        d.formularName = [lade](const QString& key) { return aktivFormularName(key, lade); };
        d.drucken = [&auftrag, lade](const QString& key) {
            if (DMREPORT)
                druckeAuftrag(*DMREPORT, auftrag, key, lade, printerAccess());
        };
        TFrm_Aktiv dialog(activation, orderContext(dm).vkOption(VkOpt::ArtikelauswahlMitPartie), d);
        dialog.exec();
    };
    return s;
}

} // namespace

std::unique_ptr<QDialog> createOrderWindow(QWidget* owner)
{
    // formServices takes references, so both pointers must be checked before they are
    // dereferenced.
    if (!DMAUFTRAG || !DMSTAMM)
        throw std::runtime_error("Das Auftragsmodul fehlt.");
    OrderFormServices s = formServices(centralModule(), *DMSTAMM, *DMAUFTRAG);
    // Has to come before the std::move below, which may leave the callbacks in s empty.
    reportHooks(QStringLiteral("TFrm_AUBeleg"), hooksOf(s));
    return std::make_unique<TFrm_AUBeleg>(*DMAUFTRAG, std::move(s), owner);
}

void addOrders(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMAUFTRAG"), [](QObject* owner) -> QObject* {
        return new AuftragModule(owner, centralModule());
    });
    factories.insert(QStringLiteral("TDMAUFAB"), [](QObject* owner) -> QObject* {
        return new AufabModule(owner, centralModule());
    });
    // Goes into the global registry at once, while the factories above and the windows below are
    // merely stored for later.
    registerOrderProcedures(kh::db::ProcedureRegistry::global());
    openModal(QStringLiteral("TFrm_AUBeleg"), QStringLiteral("AU-(0) "), createOrderWindow);
    openModal(QStringLiteral("TFrm_AUAbrechnung"), QStringLiteral("AUAB-(1) "), [](QWidget* owner) -> std::unique_ptr<QDialog> {
        if (!DMAUFAB)
            throw std::runtime_error("Das Abrechnungsmodul fehlt.");
        TDM_DB& dm = centralModule();
        SettlementServices s;
        s.context = [&dm] { return orderContext(dm); };
        s.setBelegArt = [](const QString& r, const QString& a) { SetBelegArt(r, a); };
        // Fixed when the window opens, unlike s.context, which is evaluated at every call.
        s.homeFactor = orderContext(dm).hauswaehrungFaktor;
        // "Lieferinfo" and "Kundeninfo": the master windows on the order's supplier and customer.
        s.lieferantenFenster = [](qint64 nr) {
            if (!DMSTAMM)
                return;
            // The table is positioned only if it is open; the supplier window is shown either way.
            // The customer callback below works the same.
            if (DMSTAMM->TB_Liefer.Active())
                DMSTAMM->TB_Liefer.Locate(QStringLiteral("LI_NUMMER"), nr);
            ShowLiefer(*DMSTAMM, QApplication::activeWindow());
        };
        s.kundenFenster = [](qint64 nr) {
            if (!DMSTAMM)
                return;
            if (DMSTAMM->TB_Kunden.Active())
                DMSTAMM->TB_Kunden.Locate(QStringLiteral("KD_NUMMER"), nr);
            ShowKunden(*DMSTAMM, QApplication::activeWindow());
        };
        // s is handed over without a move because hooksOf still reads it on the next line.
        auto window = std::make_unique<TFrm_AUAbrechnung>(*DMAUFAB, DMBelegEK, DMBelegVK, s, owner);
        reportHooks(QStringLiteral("TFrm_AUAbrechnung"), hooksOf(*window, s));
        return window;
    });
    openModal(QStringLiteral("TFrm_AUProvision"), QStringLiteral("AUPR-(1) "), [](QWidget* owner) -> std::unique_ptr<QDialog> {
        return reported(QStringLiteral("TFrm_AUProvision"), std::make_unique<TFrm_AUProvision>(centralModule().DB(), owner));
    });
}

} // namespace kh
