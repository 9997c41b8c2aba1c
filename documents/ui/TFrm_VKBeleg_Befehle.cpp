// The commands of the sales entry window: the line menu, the supplement menu,
// the top-bar commands and the commands beside the lines (order, program
// index, memo, freight check), with what the document type enables and the
// line grid's stored layout.
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/EntrySteps.h"

#include "documents/SalesCommandRules.h"
#include "documents/SalesEntryRules.h"
#include "documents/SupplementRows.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/LfdNrGrid.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "documents/ui/VKBelegposGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;

namespace {

// Hands back a reference into the data set. The callers here read or convert the value at once and
// don't keep the reference.
kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

// Active() is asked first, so a closed data set counts as having no row and IsEmpty() is not
// reached. The commands use this as their guard before they read fields.
bool hatZeile(DataSet& ds)
{
    return ds.Active() && !ds.IsEmpty();
}

// Re-evaluates the freight check whenever the current line or its values change.
class FrachtBeobachter : public QObject, public kh::db::DataSetListener
{
public:
    // Registers itself as a listener at once, so pruefen can run from the first event after
    // construction. What the callback uses must exist by then, and zeilen is held by reference and
    // has to outlive the observer.
    FrachtBeobachter(DataSet& zeilen, std::function<void()> pruefen, QObject* parent)
        : QObject(parent)
        , m_zeilen(zeilen)
        , m_pruefen(std::move(pruefen))
    {
        m_zeilen.addListener(this);
    }
    // Deregisters before the object is gone, so the data set keeps no pointer to a dead listener.
    ~FrachtBeobachter() override { stopListening(); }
    // The kind of event and the field are ignored. Scrolling, editing and posting all lead to the
    // same check, which reads the current line afresh.
    void dataSetEvent(DataSet&, DataSetEvent, const kh::db::Field*) override { m_pruefen(); }

private:
    DataSet& m_zeilen;
    std::function<void()> m_pruefen;
};

// The box layout (l or one nested in it) that holds w.
QBoxLayout* layoutMit(QLayout* l, QWidget* w)
{
    // Also ends the recursion: QLayoutItem::layout() is null for an item that holds a widget or a
    // spacer, and that null arrives here as l.
    if (!l)
        return nullptr;
    // indexOf gives -1 for a widget the layout doesn't hold directly. A grid layout fails the cast
    // and is not returned, but its children are still searched below.
    if (auto* box = qobject_cast<QBoxLayout*>(l); box && box->indexOf(w) >= 0)
        return box;
    for (int i = 0; i < l->count(); ++i)
        if (QBoxLayout* box = layoutMit(l->itemAt(i)->layout(), w))
            return box;
    return nullptr;
}

} // namespace

// ---- layout -------------------------------------------------------------------------------------

QWidget* TFrm_VKBeleg::bauenZeilenSeite(QWidget* parent)
{
    auto* seite = new QWidget(parent);
    auto* h = new QHBoxLayout(seite);
    h->setContentsMargins(0, 0, 0, 0);
    // The number column reads the same line table as the grid beside it, so both show the same
    // rows.
    DBG_Nr = new LfdNrGrid(m_dm.Tb_BelegPosVK, seite);
    // The grid already exists when the page is built and is moved here under its new parent, so it
    // has to be created before this call.
    DBG_Belegpos->setParent(seite);
    h->addWidget(DBG_Nr);
    h->addWidget(DBG_Belegpos, 1);
    MM_1 = new QPlainTextEdit(seite);
    MM_1->setObjectName(QStringLiteral("MM_1"));
    MM_1->setMaximumWidth(200);
    MM_1->hide();
    h->addWidget(MM_1);

    auto* leiste = new QVBoxLayout;
    P_Fracht = new QPushButton(QStringLiteral("Frachtcheck"), seite);
    P_Fracht->setObjectName(QStringLiteral("P_Fracht"));
    SB_Auftrag = new QPushButton(QStringLiteral("Auftrag"), seite);
    SB_Auftrag->setObjectName(QStringLiteral("SB_Auftrag"));
    SB_ProgIndex = new QPushButton(QStringLiteral("Prog.Index"), seite);
    SB_ProgIndex->setObjectName(QStringLiteral("SB_ProgIndex"));
    SB_1 = new QPushButton(QStringLiteral("Memo"), seite);
    SB_1->setObjectName(QStringLiteral("SB_1"));
    for (QPushButton* b : {P_Fracht, SB_Auftrag, SB_ProgIndex, SB_1}) {
        // Without autoDefault, Enter in a dialog does not press the button. With NoFocus a click
        // leaves the focus in the line grid, so using a command does not count as leaving the
        // entry.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        leiste->addWidget(b);
    }
    leiste->addStretch();
    h->addLayout(leiste);
    connect(P_Fracht, &QPushButton::clicked, this, [this] { FrachtCheck(); });
    connect(SB_Auftrag, &QPushButton::clicked, this, [this] { AuftragClick(); });
    connect(SB_ProgIndex, &QPushButton::clicked, this, [this] { ProgIndexClick(); });
    // isVisibleTo(this) asks for the memo's state relative to the window, so the toggle doesn't
    // depend on whether the window itself is on screen.
    connect(SB_1, &QPushButton::clicked, this, [this] { MM_1->setVisible(!MM_1->isVisibleTo(this)); });
    DBG_Nr->begleiten(DBG_Belegpos);
    // Comes after P_Fracht has been created, since FrachtCheck colours that button. The window is
    // the parent and so owns the observer.
    new FrachtBeobachter(m_dm.Tb_BelegPosVK, [this] { FrachtCheck(); }, this);
    return seite;
}

// Builds both menus and files their actions by caption in Menue and ZusatzMenue. befehleFreigeben
// and ZusatzspaltenClick find them by the same caption, so a text changed here must be changed
// there too, or value() yields a null action that is then dereferenced.
void TFrm_VKBeleg::bauenMenue()
{
    PosMenu = new QMenu(this);
    const auto eintrag = [this](const QString& text, std::function<void()> tun) {
        // Passing the window as context ties the call to its lifetime. The action is returned so
        // that callers can make it checkable.
        QAction* a = PosMenu->addAction(text, this, std::move(tun));
        Menue.insert(text, a);
        return a;
    };
    eintrag(QStringLiteral("Neu Berechnen"), [this] { NeuBerechnenClick(); });
    eintrag(QStringLiteral("Neu Nummerieren"), [this] {
        schritt(QString(), [this] { m_dm.BelegPosNeuNummerieren(); });
    });
    eintrag(QStringLiteral("Position neu rechnen"), [this] {
        schritt(QStringLiteral("VK-(40) "), [this] {
            DataSet& bp = m_dm.Tb_BelegPosVK;
            if (!hatZeile(bp))
                return;
            // Nothing is changed between Edit and PostLine. The command puts the line into edit
            // state just to send it through the posting path once more.
            bp.Edit();
            m_dm.PostLine();
        });
    });
    eintrag(QStringLiteral("Beleg lagerwirksam stellen"), [this] {
        schritt(QStringLiteral("VK-(41) "), [this] { m_dm.BelegPosUpdate(HeaderChange::StockFlag); });
    });
    eintrag(QStringLiteral("Pfandinformation"), [this] { PfandInfoClick(); });
    eintrag(QStringLiteral("Rabatt/Ents/RV/Prov"), [this] { RabatteClick(); });
    eintrag(QStringLiteral("Positionsinformation"), [this] {
        if (hatZeile(m_dm.Tb_BelegPosVK))
            ZeigeBelegPosInfo(m_dm.Tb_BelegPosVK);
    });
    eintrag(QStringLiteral("Kalkulation"), [this] {
        if (hatZeile(m_dm.Tb_BelegPosVK))
            ZeigeKalkulation(m_dm.Tb_BelegPosVK);
    });
    eintrag(QStringLiteral("Partie bearbeiten"), [this] { PartieClick(); });
    eintrag(QStringLiteral("Adress-Artikel-Info"), [this] { AdrArtInfoClick(); });
    eintrag(QStringLiteral("Urbeleg anzeigen"), [this] { UrbelegClick(); });
    PosMenu->addSeparator();
    // Qt flips the check mark before the handler runs. ZusatzspaltenClick then sets it again from
    // the state of the grid, so mark and columns agree.
    eintrag(QStringLiteral("Zusatzspalten"), [this] { ZusatzspaltenClick(); })->setCheckable(true);
    // The two views of the running numbers beside the lines, each with its check mark.
    QAction* mitUrbeleg = eintrag(QStringLiteral("lfd.Nr/Urbeleg anzeigen"), [] {});
    mitUrbeleg->setCheckable(true);
    // The trigger above is empty because the work hangs on toggled, which also fires when the mark
    // is set from code and not by a click.
    connect(mitUrbeleg, &QAction::toggled, this, [this](bool an) { DBG_Nr->setMitUrbeleg(an); });
    QAction* nurNummer = eintrag(QStringLiteral("laufende Nummer anzeigen"), [] {});
    nurNummer->setCheckable(true);
    connect(nurNummer, &QAction::toggled, this, [this](bool an) { DBG_Nr->setNurNummer(an); });
    eintrag(QStringLiteral("Zeilenhöhe"), [this] { ZeilenhoeheClick(); });
    eintrag(QStringLiteral("Grideinstellungen speichern"), [this] { GridSpeichernClick(); });
    eintrag(QStringLiteral("Grideinstellung löschen"), [this] { GridLoeschenClick(); });
    DBG_Belegpos->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in coordinates of its viewport, so it is the
    // viewport that maps the point to the screen. Mapping through the grid would shift the menu by
    // the size of the headers.
    connect(DBG_Belegpos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PosMenu->popup(DBG_Belegpos->viewport()->mapToGlobal(p)); });

    // The supplement menu beside "BelegZusatz".
    TB_Zusatz = new QToolButton(Panel1);
    TB_Zusatz->setObjectName(QStringLiteral("TB_Zusatz"));
    TB_Zusatz->setText(QStringLiteral("Zusatz"));
    TB_Zusatz->setPopupMode(QToolButton::InstantPopup);
    PM_Zusatz = new QMenu(TB_Zusatz);
    const auto zusatz = [this](const QString& text, std::function<void()> tun) {
        // The ampersand of a mnemonic is part of the key, so the order entry has to be looked up
        // as "&Auftrag".
        ZusatzMenue.insert(text, PM_Zusatz->addAction(text, this, std::move(tun)));
    };
    zusatz(QStringLiteral("Zusatztexte"), [this] { Zusatz(QChar(ZusatzTyp::Zusatztexte)); });
    zusatz(QStringLiteral("Frachtkosten"), [this] { Zusatz(QChar(ZusatzTyp::Frachtkosten)); });
    zusatz(QStringLiteral("&Auftrag"), [this] { AuftragClick(); });
    zusatz(QStringLiteral("Reklamation"), [this] { Zusatz(QChar(ZusatzTyp::Reklamation)); });
    TB_Zusatz->setMenu(PM_Zusatz);
    // Puts the button directly to the right of BB_BelegZ, whichever nested box holds it: with
    // BB_BelegZ at index 4 it goes in at 5. If no box layout holds BB_BelegZ, the button stays a
    // child of Panel1 outside any layout.
    if (QBoxLayout* leiste = layoutMit(BB_BelegZ->parentWidget()->layout(), BB_BelegZ))
        leiste->insertWidget(leiste->indexOf(BB_BelegZ) + 1, TB_Zusatz);
}

// ---- activation and closing -------------------------------------------------------------------

void TFrm_VKBeleg::befehleFreigeben()
{
    // Reads the switches for the current context and applies them to buttons and menu entries.
    // bauenMenue must have run before, because the actions are fetched by caption and used without
    // a null check.
    const VKTypSchalter s = vkTypSchalter(ctx());
    BB_Kopie->setEnabled(s.kopie);
    BB_Zahlung->setEnabled(s.zahlung);
    BB_Pfand->setEnabled(s.pfand);
    BB_OP->setEnabled(s.op);
    AB_Archiv->setEnabled(s.archiv);
    BB_BelegZ->setVisible(s.belegZusatz);
    SB_Auftrag->setEnabled(s.auftrag);
    P_Fracht->setVisible(s.frachtcheck);
    Menue.value(QStringLiteral("Partie bearbeiten"))->setEnabled(s.partie);
    GB_REKLAMATION->setVisible(s.reklamationGruppe);
    ZusatzMenue.value(QStringLiteral("Zusatztexte"))->setEnabled(s.zusatztexte);
    ZusatzMenue.value(QStringLiteral("Frachtkosten"))->setEnabled(s.frachtkosten);
    ZusatzMenue.value(QStringLiteral("&Auftrag"))->setEnabled(s.auftragMenue);
    ZusatzMenue.value(QStringLiteral("Reklamation"))->setEnabled(s.reklamation);
    // A type without any of them does not offer the menu.
    TB_Zusatz->setVisible(s.zusatztexte || s.frachtkosten || s.auftragMenue || s.reklamation);
}

// Opens just what the type needs and is still closed, so it can run again without reopening a
// table. The outcome steers later commands: AuftragClick leaves silently while Tb_Auftrag is
// closed, whereas Zusatz opens Tb_BelegZ itself when needed.
void TFrm_VKBeleg::befehlsTabellenOeffnen()
{
    const VKTypSchalter s = vkTypSchalter(ctx());
    // Invoices and delivery notes may carry an order; three types carry supplements.
    if (s.auftrag && !m_dm.Tb_Auftrag.Active())
        m_dm.Tb_Auftrag.Open();
    if (s.belegZusatz && !m_dm.Tb_BelegZ.Active())
        m_dm.Tb_BelegZ.Open();
    // The customer's account of the current line, for the price strip.
    if (!m_dm.Qy_AdrArt2.Active())
        m_dm.Qy_AdrArt2.Open();
    FrachtCheck();
}

void TFrm_VKBeleg::gridEinstellungenLaden()
{
    // The option is kept in a member because gridEinstellungenSpeichern asks it again later, and
    // GridLoeschenClick may have switched it off in between.
    m_gridSpeichern = ctx().stOption(StOpt::VKGridSpeichern);
    if (!m_gridSpeichern || m_umgebung.benutzerVerzeichnis.isEmpty())
        return;
    const QString datei = LoadDatengrid(objectName(), DBG_Belegpos, m_umgebung.benutzerVerzeichnis);
    applyGridLayout(DBG_Belegpos, datei);
    // Columns the options (or "Zusatzspalten") do not show stay hidden whatever the file says.
    auto* grid = static_cast<VKBelegposGrid*>(DBG_Belegpos);
    // Must follow applyGridLayout, since the stored layout may show columns again. The index in
    // this list is used as the grid's column number, so both have to run in the same order.
    const QVector<VKGridSpalte> spalten = vkGridSpalten(grid->grid(), ctx(), grid->zusatzspalten());
    // The loop hides columns but shows none, so a column the stored layout hides stays hidden even
    // if the options allow it.
    for (int s = 0; s < spalten.size(); ++s)
        if (!spalten[s].shown)
            DBG_Belegpos->setColumnHidden(s, true);
}

// Does nothing without a user directory or when the option is off, also after GridLoeschenClick
// has cleared it in this session.
void TFrm_VKBeleg::gridEinstellungenSpeichern()
{
    if (m_gridSpeichern && !m_umgebung.benutzerVerzeichnis.isEmpty())
        SaveDatengrid(objectName(), DBG_Belegpos, m_umgebung.benutzerVerzeichnis);
}

// ---- top bar ------------------------------------------------------------------------------------

void TFrm_VKBeleg::ZahlungClick()
{
    // An empty text means the payment is allowed; otherwise the text is the reason to show. This
    // rule is asked before the service, so a refused document gets its own message even where no
    // payment entry is installed.
    const QString nein = vkZahlungVerweigert(m_dm.TB_BelegVK);
    if (!nein.isEmpty()) {
        showInformation(nein);
        return;
    }
    // The services in m_umgebung are function objects that may be empty. An empty one tests as
    // false and would throw when called, hence the notice instead.
    if (!m_umgebung.zahlung) {
        nochNichtVorhanden(QStringLiteral("Die Zahlungserfassung"));
        return;
    }
    schritt(QStringLiteral("VK-(36) "), [this] { m_umgebung.zahlung(m_dm); });
}

void TFrm_VKBeleg::OPClick()
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!hatZeile(be)) {
        showInformation(QStringLiteral("keine Beleg vorhanden !"));
        return;
    }
    if (!m_umgebung.offenePosten) {
        nochNichtVorhanden(QStringLiteral("Die OP-Liste"));
        return;
    }
    schritt(QString(), [&] { m_umgebung.offenePosten(f(be, "BE_ADRESSNR").asInteger()); });
}

void TFrm_VKBeleg::PfandClick()
{
    DataSet& be = m_dm.TB_BelegVK;
    // The rule looks at header and lines and answers with the reason for a refusal, or an empty
    // text. The question to the user follows after that, so nobody confirms something that is then
    // refused.
    const QString nein = vkPfandrechnungVerweigert(be, m_dm.Tb_BelegPosVK);
    if (!nein.isEmpty()) {
        showInformation(nein);
        return;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie eine extra Pfandrechnung erzeugen ?")))
        return;
    schritt(QString(), [this] { vkPfandrechnung(m_dm, m_umgebung.neueBelegNummer, ctx()); });
}

void TFrm_VKBeleg::DruckenClick()
{
    // Also called by ErfassungBeenden through its print service, not just from the button.
    schritt(QStringLiteral("VK-(20) "), [this] {
        if (!hatZeile(m_dm.Tb_BelegPosVK)) {
            showInformation(QStringLiteral("Keine Belegpositionen vorhanden !"));
            return;
        }
        if (!m_umgebung.drucken) {
            nochNichtVorhanden(QStringLiteral("Der Belegdruck"));
            return;
        }
        // The print forms read the customer articles and the open items beside the header.
        m_dm.Qy_AdrArt1.Open();
        m_dm.Qy_OPListe.Open();
        // Both queries are open just for the duration of the print. On an exception they are
        // closed here and the error is passed on, so the surrounding step still gets it.
        try {
            m_umgebung.drucken(m_dm.TB_BelegVK);
        } catch (...) {
            m_dm.Qy_AdrArt1.Close();
            m_dm.Qy_OPListe.Close();
            throw;
        }
        m_dm.Qy_AdrArt1.Close();
        m_dm.Qy_OPListe.Close();
    });
}

void TFrm_VKBeleg::UebernahmeClick()
{
    // A missing rights function counts like a refused right, and both leave without a message.
    if (!m_umgebung.userRecht || !m_umgebung.userRecht(3))
        return;
    if (!m_umgebung.uebernahme) {
        nochNichtVorhanden(QStringLiteral("Die Belegübernahme"));
        return;
    }
    schritt(QString(), [this] {
        m_umgebung.uebernahme(QStringLiteral("V"), QString(typ()));
        // The takeover runs outside this table, so the rows are read again before Last() moves to
        // the final one.
        m_dm.TB_BelegVK.Refresh();
        m_dm.TB_BelegVK.Last();
    });
}

void TFrm_VKBeleg::ArchivOeffnen(bool urbeleg)
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!hatZeile(be))
        return;
    schritt(urbeleg ? QStringLiteral("VK-(112) ") : QStringLiteral("VK-(110) "), [&] {
        // Two name patterns: with type letter X and number "1 234" the name is VX_1234.pdf, as
        // remove() takes out inner blanks too. For an Urbeleg the type plays no part, and " 77 "
        // gives VL_77.pdf.
        const QString name = urbeleg
            ? QStringLiteral("VL_") + f(be, "BE_URBELEG").asString().trimmed() + QStringLiteral(".pdf")
            : QStringLiteral("V") + QString(typ()) + QStringLiteral("_")
                + f(be, "BE_NUMMER").asString().remove(u' ') + QStringLiteral(".pdf");
        archivDateiOeffnen(name, QStringLiteral("ArchiveFile nicht gefunden"));
    });
}

// Shared by the header's and the line's archive commands; the caller supplies the file name and
// the text shown when the file is missing.
void TFrm_VKBeleg::archivDateiOeffnen(const QString& name, const QString& fehlt)
{
    const QString datei = QDir(m_umgebung.archivVerzeichnis).filePath(name);
    // The empty directory needs its own test: QDir reads an empty path as the current directory,
    // so a file of that name lying there by chance would be opened.
    if (m_umgebung.archivVerzeichnis.isEmpty() || !QFileInfo::exists(datei)) {
        showInformation(fehlt);
        return;
    }
    if (m_umgebung.dokumentOeffnen)
        m_umgebung.dokumentOeffnen(datei);
    else
        OpenDokument(datei);
}

// ---- supplements and order --------------------------------------------------------------------

void TFrm_VKBeleg::Zusatz(QChar art)
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!hatZeile(be))
        return;
    // A refusal may come without a text, and then the command ends silently.
    const VKZusatzPruefung pruefung = vkZusatzPruefen(art, typ(), f(be, "BE_URAUFTRAG").asInteger());
    if (!pruefung.erlaubt) {
        if (!pruefung.meldung.isEmpty())
            showInformation(pruefung.meldung);
        return;
    }
    const QString tag = art == u'Z'   ? QStringLiteral("VK-(100) ")
                        : art == u'F' ? QStringLiteral("VK-(104) ")
                                      : QString();
    schritt(tag, [&] {
        DataSet& z = m_dm.Tb_BelegZ;
        if (!z.Active())
            z.Open();
        // The dialog gets either an open table or null for order and batch, so a closed table is
        // not handed over.
        DataSet* auftrag = m_dm.Tb_Auftrag.Active() ? &m_dm.Tb_Auftrag : nullptr;
        DataSet* partie = m_dm.Tb_PartieVK.Active() ? &m_dm.Tb_PartieVK : nullptr;
        mitZusatzArt(z, art, [&] {
            if (m_umgebung.belegZusatz)
                m_umgebung.belegZusatz(auftrag, &be, &m_dm.Tb_BelegPosVK, art, nullptr, &z, partie);
            else
                BelegZUSATZ(auftrag, &be, &m_dm.Tb_BelegPosVK, art, nullptr, &z, partie);
        });
    });
}

// Shows the order if the header refers to one and the order table has a row; if either is missing,
// offers to create it first and then shows it.
void TFrm_VKBeleg::AuftragClick()
{
    schritt(QStringLiteral("VK-(45) "), [this] {
        DataSet& au = m_dm.Tb_Auftrag;
        DataSet& be = m_dm.TB_BelegVK;
        // Only invoices and delivery notes open the order table.
        if (!au.Active() || !hatZeile(be))
            return;
        const auto zeigen = [&] {
            if (m_umgebung.auftragsInfo)
                m_umgebung.auftragsInfo(au);
            else
                nochNichtVorhanden(QStringLiteral("Die Auftragsinformation"));
        };
        if (f(be, "BE_URAUFTRAG").asInteger() != 0 && !au.IsEmpty()) {
            zeigen();
            return;
        }
        if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Auftragsinfo anlegen ?"), PromptYes | PromptNo)
            != PromptYes)
            return;
        // The header is in edit state before AuftragAnlegen and is posted after it, so header
        // values set on the way are stored. A header already being edited or inserted is not put
        // into edit a second time.
        if (!be.isEditing())
            be.Edit();
        m_dm.AuftragAnlegen();
        be.Post();
        zeigen();
    });
}

// ---- line commands ------------------------------------------------------------------------------

void TFrm_VKBeleg::PartieClick()
{
    schritt(QStringLiteral("VK-(46) "), [this] {
        DataSet& bp = m_dm.Tb_BelegPosVK;
        // The code is compared trimmed and in capitals, so " a " passes as well as "A". Other
        // kinds of line leave without a message.
        if (!hatZeile(bp) || f(bp, "BP_POSART").asString().trimmed().toUpper() != u"A")
            return;
        if (!m_umgebung.partieDialog) {
            nochNichtVorhanden(QStringLiteral("Die Partiebearbeitung"));
            return;
        }
        m_umgebung.partieDialog(m_dm.Tb_PartieVK, bp);
    });
}

void TFrm_VKBeleg::AdrArtInfoClick()
{
    schritt(QStringLiteral("VK-(46) "), [this] {
        DataSet& bp = m_dm.Tb_BelegPosVK;
        if (!hatZeile(bp))
            return;
        kh::db::Query& q = m_dm.Qy_AdrArt;
        // The query is closed before its parameters change, so Open() fetches the article, address
        // and kind of the current line and not an earlier result.
        q.Close();
        q.setParam(QStringLiteral("Artikel"), f(bp, "BP_HAUPTARTIKEL").asString());
        q.setParam(QStringLiteral("Adresse"), f(bp, "BP_ADRESSNR").asInteger());
        q.setParam(QStringLiteral("Art"), f(bp, "BP_POSART").asString());
        q.setRequestLive(true);
        q.Open();
        // The query lives as long as the dialog and is closed on both ways out. The exception is
        // passed on after closing.
        try {
            if (m_umgebung.adrArtInfo)
                m_umgebung.adrArtInfo(q, bp);
            else
                ZeigeAdrArtInfo(q, bp);
        } catch (...) {
            q.Close();
            throw;
        }
        q.Close();
    });
}

void TFrm_VKBeleg::UrbelegClick()
{
    schritt(QStringLiteral("VK-(210) "), [this] {
        DataSet& bp = m_dm.Tb_BelegPosVK;
        if (!hatZeile(bp))
            return;
        // Takes the number from the line, unlike ArchivOeffnen, which uses the header's. File name
        // and missing-file text come from the same number.
        const qint64 urbeleg = f(bp, "BP_URBELEG").asInteger();
        archivDateiOeffnen(vkUrbelegDatei(urbeleg), vkUrbelegFehlt(urbeleg));
    });
}

void TFrm_VKBeleg::PfandInfoClick()
{
    DataSet& be = m_dm.TB_BelegVK;
    // A header whose number is still 0 counts as nothing to show.
    if (!hatZeile(be) || f(be, "BE_NUMMER").asInteger() == 0)
        return;
    if (!m_umgebung.pfandInfo) {
        nochNichtVorhanden(QStringLiteral("Die Pfandinformation"));
        return;
    }
    schritt(QStringLiteral("VK-(200) "), [&] { m_umgebung.pfandInfo(QString(typ()), f(be, "BE_NUMMER").asInteger()); });
}

void TFrm_VKBeleg::NeuBerechnenClick()
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!hatZeile(be))
        return;
    schritt(QString(), [&] { vkNeuBerechnen(be, m_dm.Tb_BelegPosVK, ctx()); });
}

void TFrm_VKBeleg::ProgIndexClick()
{
    schritt(QStringLiteral("VK-(44) "), [this] {
        DataSet& be = m_dm.TB_BelegVK;
        // Pending header changes are stored before the test and the question, so the recalculation
        // works on posted values. They stay stored even if the user then answers No.
        if (be.Active() && be.isEditing())
            be.Post();
        if (!hatZeile(be))
            return;
        if (askYesNo(QStringLiteral("Der Beleg wird neu gerechnet ?")))
            m_dm.BelegPosUpdate(HeaderChange::NetOnly);
    });
}

// ---- line grid display --------------------------------------------------------------------------

void TFrm_VKBeleg::ZeilenhoeheClick()
{
    // Steps on from the height in use, so repeated clicks walk through the heights
    // naechsteZeilenhoehe provides. The number column is matched afterwards, or its rows would no
    // longer line up with the grid.
    m_zeilenhoehe = naechsteZeilenhoehe(m_zeilenhoehe);
    DBG_Belegpos->verticalHeader()->setDefaultSectionSize(m_zeilenhoehe);
    DBG_Nr->angleichen();
}

void TFrm_VKBeleg::ZusatzspaltenClick()
{
    auto* grid = static_cast<VKBelegposGrid*>(DBG_Belegpos);
    // The new state is derived from the grid and not from the check mark, which Qt has already
    // flipped by now.
    const bool an = !grid->zusatzspalten();
    grid->setZusatzspalten(an);
    Menue.value(QStringLiteral("Zusatzspalten"))->setChecked(an);
}

// Stores the layout on request without asking m_gridSpeichern, unlike the saving in
// gridEinstellungenSpeichern.
void TFrm_VKBeleg::GridSpeichernClick()
{
    if (m_umgebung.benutzerVerzeichnis.isEmpty())
        return;
    schritt(QString(), [this] { SaveDatengrid(objectName(), DBG_Belegpos, m_umgebung.benutzerVerzeichnis); });
}

void TFrm_VKBeleg::GridLoeschenClick()
{
    if (m_umgebung.benutzerVerzeichnis.isEmpty())
        return;
    schritt(QString(), [this] {
        // EraseDatengrid works on a local copy of the option string, so the one in the context
        // stays as it is. If it returns false, the flag and the option below are left alone.
        QString optionen = ctx().stOptionen;
        if (!EraseDatengrid(objectName(), DBG_Belegpos, m_umgebung.benutzerVerzeichnis, optionen))
            return;
        // The layout is not stored again on close, nor loaded on the next start.
        m_gridSpeichern = false;
        if (m_umgebung.allgemeineOptionAus)
            m_umgebung.allgemeineOptionAus(number(StOpt::VKGridSpeichern));
    });
}

// Called by the observer on line events, by the button and after the tables are opened. It works
// out the state anew from the current line, so repeated calls do no harm.
void TFrm_VKBeleg::FrachtCheck()
{
    if (!P_Fracht)
        return;
    DataSet& bp = m_dm.Tb_BelegPosVK;
    // Without a line the result is false, so a red button goes back to normal when the last line
    // disappears.
    const bool rot = hatZeile(bp) && vkFrachtRot(f(bp, "BP_POSART").asString(), f(bp, "BP_DSDFAKT").asFloat());
    P_Fracht->setStyleSheet(rot ? QStringLiteral("background-color: red;") : QString());
    // The same result as a property, so it can be read without looking into the style sheet.
    P_Fracht->setProperty("frachtRot", rot);
}

} // namespace kh
