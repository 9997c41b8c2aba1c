/*
 * Builds the data-check window and connects its buttons to TDMCHECK, which does the database work
 * and supplies the data sets for the grids. A check's click handler copies its ticks from
 * m_criteria into m_check.kriterien, then passes the call to runJob, which puts it under the
 * progress window. The constructor fills m_criteria in the order in which the groups are built,
 * and the handlers read it by fixed index, so both must change together. Lines of the protocol
 * come back through a callback that writes to MEMO; done removes it before the data sets are
 * closed. The hooks closeAll, parameterLaden and eigenstaendig are optional and are tested before
 * they are called.
 */
#include "maintenance/common/ui/TFrm_Datencheck.h"

#include "maintenance/common/DatabaseClear.h"
#include "maintenance/common/TDMCHECK.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/DbError.h"
#include "core/ui/DBGrid.h"
#include "core/ui/OuterErrorTag.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace kh {

namespace {

// The button belongs to parent, but the connection is bound to ctx, so the click ends with ctx
// even if the button should live longer. The inner lambda drops the bool that clicked sends, which
// lets fn be a plain function without arguments.
QPushButton* button(QWidget* parent, const QString& text, QObject* ctx, std::function<void()> fn)
{
    auto* b = new QPushButton(text, parent);
    QObject::connect(b, &QPushButton::clicked, ctx, [fn] { fn(); });
    return b;
}

// Label and grid are children of the page and go with it; the data set is passed in by reference
// and stays with its owner. An empty caption still adds a label, so the grid is the second item in
// the layout in either case.
QWidget* gridPage(kh::db::DataSet& ds, const QString& caption, QWidget* parent)
{
    auto* page = new QWidget(parent);
    // Has to stay a QVBoxLayout: the constructor casts the layout of the page "Erledigte Partien"
    // back to this type to add the deletion row below the grid.
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(caption, page));
    auto* grid = new DBGrid(page);
    auto* model = new kh::db::DataSetModel(ds, grid);
    model->setReadOnly(true);
    grid->setModel(model);
    l->addWidget(grid, 1);
    return page;
}

} // namespace

// userName is moved into m_user in the initialiser list, so the body has to read m_user; the
// parameter no longer holds a dependable value.
TFrm_Datencheck::TFrm_Datencheck(TDMCHECK& check, QString userName, QWidget* parent)
    : QDialog(parent)
    , m_check(check)
    , m_user(std::move(userName))
{
    runTagged(QStringLiteral("CHECK-(1) "), [this] {
        setObjectName(QStringLiteral("Frm_Datencheck"));
        setWindowTitle(QStringLiteral("Datenprüfung"));
        resize(900, 620);
        auto* top = new QHBoxLayout;
        top->addWidget(button(this, QStringLiteral("Gesamtprüfung starten"), this, [this] { BB_StartClick(); }));
        top->addStretch();
        // An error of the closing it starts carries the button's tag too.
        top->addWidget(button(this, QStringLiteral("Schließen"), this, [this] {
            // A named local, so that the tag lives until close() has returned. On a visible dialog
            // close() goes through reject to done, so the closing steps run while the tag is still
            // set.
            OuterErrorTag tag(QStringLiteral("CHECK-(6) "));
            close();
        }));
        PageControl1 = new QTabWidget(this);

        // ---- "Prüfungskriterien" ---------------------------------------------------
        auto* krit = new QWidget(PageControl1);
        auto* kl = new QHBoxLayout(krit);
        auto* groups = new QVBoxLayout;
        // Adds a titled group with ticked boxes and a start button. Each box is appended to
        // m_criteria, so its index follows from the order of the calls below: 0 and 1 for the
        // first group, 2 to 4 for the second, 5 to 9 for the third, 10 to 12 for the last. A box
        // added in between shifts the later indices, and the handlers that use them must be
        // changed too.
        const auto group = [&](const QString& title, const QStringList& boxes, std::function<void()> start) {
            auto* g = new QGroupBox(title, krit);
            auto* gl = new QHBoxLayout(g);
            for (const QString& b : boxes) {
                auto* cb = new QCheckBox(b, g);
                cb->setChecked(true);
                m_criteria.push_back(cb);
                gl->addWidget(cb);
            }
            gl->addWidget(button(g, QStringLiteral("Start"), this, std::move(start)));
            groups->addWidget(g);
        };
        group(QStringLiteral("Belegpositionsprüfung"), {QStringLiteral("Lagerfaktor prüfen"), QStringLiteral("inhaltliche Prüfung")},
              [this] { SB_BelegposClick(); });
        group(QStringLiteral("Belegprüfung"), {QStringLiteral("inhaltliche Prüfung"), QStringLiteral("Belegwerteprüfung"),
                                                QStringLiteral("Adress/Datum-Test")},
              [this] { SB_BelegClick(); });
        group(QStringLiteral("Datenreferenz"), {QStringLiteral("Kunden"), QStringLiteral("Lieferanten"),
                                                 QStringLiteral("Hauptartikel"), QStringLiteral("Pfandarten"), QStringLiteral("Lager")},
              [this] { SB_KonsistenzClick(); });
        // The empty list adds no box, so this group takes no index and the next one goes on at 10.
        group(QStringLiteral("erledigte Partien"), {}, [this] { SB_PartieClick(); });
        group(QStringLiteral("Stammdatencheck"), {QStringLiteral("Kunden"), QStringLiteral("Lieferanten"), QStringLiteral("Hauptartikel")},
              [this] { SB_StammdatenClick(); });
        groups->addWidget(button(krit, QStringLiteral("Fehler ins Protokoll übernehmen"), this,
                                 [this] { m_check.StammFehlerInsProtokoll(); }));
        kl->addLayout(groups);
        auto* memoSide = new QVBoxLayout;
        MEMO = new QPlainTextEdit(krit);
        MEMO->setObjectName(QStringLiteral("MEMO"));
        MEMO->setReadOnly(true);
        memoSide->addWidget(MEMO, 1);
        // The protocol exists twice, in m_check and as text in MEMO. The callback can only append
        // lines, so both are emptied here.
        memoSide->addWidget(button(krit, QStringLiteral("Löschen"), this, [this] {
            m_check.ProtokollLoeschen();
            MEMO->clear();
        }));
        kl->addLayout(memoSide, 1);
        PageControl1->addTab(krit, QStringLiteral("Prüfungskriterien"));

        // ---- "Erledigte Partien" ----------------------------------------------------
        auto* partien = gridPage(m_check.Qy_Partie, QString(), PageControl1);
        ED_Datum = new QDateEdit(QDate::currentDate(), partien);
        auto* pl = new QHBoxLayout;
        pl->addWidget(new QLabel(QStringLiteral("Löschen bis EK-Datum "), partien));
        pl->addWidget(ED_Datum);
        pl->addWidget(button(partien, QStringLiteral("Löschen "), this, [this] { SB_UpdatePartieClick(); }));
        // Puts the date and its button under the grid that gridPage has already laid out.
        static_cast<QVBoxLayout*>(partien->layout())->addLayout(pl);
        PageControl1->addTab(partien, QStringLiteral("Erledigte Partien"));

        // ---- "Referenzintegritäten" ---------------------------------------------------
        auto* refs = new QWidget(PageControl1);
        auto* rl = new QVBoxLayout(refs);
        rl->addWidget(button(refs, QStringLiteral("Daten löschen"), this, [this] { SpeedButton1Click(); }));
        PC1 = new QTabWidget(refs);
        PC1->addTab(gridPage(m_check.Qy_Ref_Kunden, QStringLiteral("Kunden mit fehlender Referenz !"), PC1), QStringLiteral("Kundenreferenz"));
        PC1->addTab(gridPage(m_check.Qy_Ref_Liefer, QStringLiteral("Lieferanten mit fehlender Referenz !"), PC1), QStringLiteral("Lieferantenreferenz"));
        PC1->addTab(gridPage(m_check.qy_ref_Artikel, QStringLiteral("Artikel mit fehlender Referenz !"), PC1), QStringLiteral("Artikelreferenz"));
        PC1->addTab(gridPage(m_check.Qy_Ref_Pfand, QStringLiteral("Pfand mit fehlender Referenz !"), PC1), QStringLiteral("Pfandreferenz"));
        // This page must keep index 4, because SpeedButton1Click allows the deletion on that index
        // alone.
        PC1->addTab(gridPage(m_check.Qy_Ref_Lager, QStringLiteral("Lagerartikel mit fehlender Referenz !"), PC1), QStringLiteral("Lagerreferenz"));
        rl->addWidget(PC1, 1);
        PageControl1->addTab(refs, QStringLiteral("Referenzintegritäten"));

        // ---- "Belege", "Stammdatencheck" ----------------------------------------------
        auto* belege = new QWidget(PageControl1);
        auto* bl = new QVBoxLayout(belege);
        bl->addWidget(gridPage(m_check.Qy_Beleg, QStringLiteral("Belege mit Abweichungen in NETTO-Summen"), belege));
        bl->addWidget(gridPage(m_check.Qy_BelegTest, QStringLiteral("Belege mit Abweichungen in \nBelegdatum und Adressnummer"), belege));
        PageControl1->addTab(belege, QStringLiteral("Belege"));
        auto* stamm = new QWidget(PageControl1);
        auto* sl = new QVBoxLayout(stamm);
        sl->addWidget(gridPage(m_check.SP_KUNDEN, QStringLiteral("Kundencheck  ( Kundennummer ... Fehlercodes )"), stamm));
        sl->addWidget(gridPage(m_check.SP_LIEFER, QStringLiteral("Lieferantencheck  ( Lieferantennummer ... Fehlercodes )"), stamm));
        sl->addWidget(gridPage(m_check.SP_ARTIKEL, QStringLiteral("Artikelcheck  ( Artikelnummer ... Fehlercodes )"), stamm));
        PageControl1->addTab(stamm, QStringLiteral("Stammdatencheck"));

        // ---- "Datencheck" -------------------------------------------------------------
        auto* dc = new QWidget(PageControl1);
        auto* dl = new QVBoxLayout(dc);
        // Gives back the group's layout so that a caller can put further widgets into it, as the
        // database clearing does. These groups add nothing to m_criteria.
        const auto job = [&](const QString& title, const QString& hint, std::function<void()> fn) {
            auto* g = new QGroupBox(title, dc);
            auto* gl = new QHBoxLayout(g);
            gl->addWidget(new QLabel(hint, g), 1);
            gl->addWidget(button(g, QStringLiteral("Start"), this, std::move(fn)));
            dl->addWidget(g);
            return gl;
        };
        job(QStringLiteral("Adressumsätze neu setzen"), QStringLiteral("Stellt die Adressumsätze der aktuellen Datenbank neu !"),
            [this] { SB_ADUmsatzClick(); });
        job(QStringLiteral("Artikelumsätze neu setzen"), QStringLiteral("Stellt die Artikelumsätze der aktuellen Datenbank neu !"),
            [this] { SB_ARUmsatzClick(); });
        job(QStringLiteral("Erledigte Termin löschen"), QStringLiteral("Löscht alle Termine die als erledigt gekennzeichnet sind"),
            [this] { SB_TermineClick(); });
        QHBoxLayout* clear = job(QStringLiteral("Datenbank löschen"),
                                 QStringLiteral("Es werden alle Bewegungsdaten aus der Datenbank gelöscht. \n\nWenn Sie die "
                                                "Option \"gesamte Datenbank löschen\" wählen, werden auch die Stammdaten gelöscht."),
                                 [this] { SB_dbclearClick(); });
        // Starts unticked and stays out of m_criteria. The full check ticks the boxes in that
        // list, and it must not switch this option on as a side effect.
        CB_1 = new QCheckBox(QStringLiteral("gesamte Datenbank löschen"), dc);
        // Index 1 lies between the hint at 0 and the start button, which moves from 1 to 2.
        clear->insertWidget(1, CB_1);
        dl->addStretch();
        PageControl1->addTab(dc, QStringLiteral("Datencheck"));

        SB1 = new StatusBar(this);
        SB1->addPanel(150);
        SB1->addPanel(400);
        // Panel 1 is left empty here; the data directory follows at the first showing.
        SB1->setPanelText(0, m_user);
        auto* all = new QVBoxLayout(this);
        all->addLayout(top);
        all->addWidget(PageControl1, 1);
        all->addWidget(SB1);
        // The callback holds this window's pointer while m_check belongs to the caller and may
        // live longer. It therefore has to be taken off again in done.
        m_check.protokollGeaendert = [this](const QString& line) { MEMO->appendPlainText(line); };
    });
}

// The base class handles every show event, but the start steps run for the first one only. Their
// order counts: the notice, then oeffnen, and after that the protocol, the directory and the
// parameters, which may depend on the database that oeffnen provides.
void TFrm_Datencheck::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_activated)
        return;
    // Set before the steps run, so that a further show event arriving while the notice or oeffnen
    // is waiting does not start them a second time.
    m_activated = true;
    bool ended = false;
    runTagged(QStringLiteral("CHECK-(2) "), [this, &ended] {
        if (uiServices().loadHelpContext)
            uiServices().loadHelpContext(this);
        ShowHinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        if (eigenstaendig.oeffnen && !eigenstaendig.oeffnen()) {
            ended = true;
            // Leaves the lambda, not showEvent; the flag carries the refusal to the check below.
            return;
        }
        m_check.ProtokollLoeschen();
        MEMO->clear();
        // Read once, after oeffnen, so oeffnen may still set datenVerzeichnis. A later change of
        // the field does not reach the status line.
        SB1->setPanelText(1, datenVerzeichnis);
        if (parameterLaden)
            parameterLaden();
    });
    // The reject is queued because exec() starts its event loop after the window has been shown; a
    // direct call from here would come before there is a loop to end. The queued reject goes
    // through done, so the closing steps, trennen included, also run after a refused start.
    if (ended)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Accepting, rejecting and closing the visible dialog all end here, which is why the closing steps
// are in done and not in a close event. Data sets are closed before the connection they use.
void TFrm_Datencheck::done(int r)
{
    // The program of its own shows its steps; the turnover runs are modal,
    // so no thread is left to end.
    std::optional<AbbruchLauf> lauf;
    // Does nothing unless the progress window exists, so the steps below can name themselves
    // without asking how the window was started.
    const auto schritt = [&](const char* text) {
        if (lauf)
            ShowAbbruch(QStringLiteral("Bitte Warten !"), QString::fromUtf8(text), QString());
    };
    if (eigenstaendig.trennen)
        lauf.emplace(QStringLiteral("Bitte Warten !"), QStringLiteral("Beenden Threads"));
    runTagged(QStringLiteral("CHECK-(4) "), [&] {
        schritt("Beenden Threads");
        // First of the real steps, so that nothing done while closing can still write to MEMO.
        m_check.protokollGeaendert = nullptr;
        schritt("Proceduren schließen");
        m_check.SP_KUNDEN.Close();
        m_check.SP_LIEFER.Close();
        m_check.SP_ARTIKEL.Close();
        schritt("Tabellen schließen");
        if (closeAll)
            closeAll();
        // Last of the steps: the data sets above must be closed while the connection is still
        // there.
        if (eigenstaendig.trennen) {
            schritt("Datenbank disconnect");
            eigenstaendig.trennen();
        }
    });
    // Ends the progress window before the dialog itself ends; otherwise it would stay until this
    // function returns.
    lauf.reset();
    QDialog::done(r);
}

// Can be called from oeffnen, since the constructor has already built SB1. The clearing reads
// m_user when it runs, so it gets the name set last.
void TFrm_Datencheck::setUser(const QString& user)
{
    m_user = user;
    SB1->setPanelText(0, user);
}

// Runs job to its end before returning. The inner block closes the progress window before the
// message appears, so the two do not overlap. An empty doneText, as for the checks, means that a
// good end shows no message.
void TFrm_Datencheck::runJob(const QString& caption, const std::function<void()>& job, const QString& doneText)
{
    bool ok = false;
    {
        AbbruchLauf lauf(caption, QStringLiteral("Datenprüfung "));
        // Passes the step number to the progress window and hands its answer back to the check,
        // which is how a cancel can reach the running work.
        m_check.schritt = [&lauf](int p) { return lauf.Schritt(p); };
        ok = runTagged(QString(), job);
        // The callback refers to lauf, which is destroyed at the end of this block. It is cleared
        // first so that m_check keeps no reference to a dead object.
        m_check.schritt = nullptr;
    }
    // Only a run that ended well says so.
    if (ok && !doneText.isEmpty())
        showInformation(doneText);
}

// Indices 2 to 4 are the boxes of the group "Belegprüfung". The ticks are copied before the run,
// so the check works with the state at the click.
void TFrm_Datencheck::SB_BelegClick()
{
    auto& k = m_check.kriterien;
    k.belegInhalt = m_criteria[2]->isChecked();
    k.belegwerte = m_criteria[3]->isChecked();
    k.adressDatum = m_criteria[4]->isChecked();
    runJob(QStringLiteral("Belegprüfung"), [this] { m_check.Belegpruefung(); });
}

void TFrm_Datencheck::SB_BelegposClick()
{
    m_check.kriterien.lagerfaktor = m_criteria[0]->isChecked();
    m_check.kriterien.posInhalt = m_criteria[1]->isChecked();
    runJob(QStringLiteral("Belegprüfung"), [this] { m_check.Belegpospruefung(); });
}

// Boxes 5 to 9 stand in the same order as the pages of PC1, so box 5 + n belongs to page n: box 9
// is "Lager", page 4.
void TFrm_Datencheck::SB_KonsistenzClick()
{
    auto& k = m_check.kriterien;
    k.refKunden = m_criteria[5]->isChecked();
    k.refLiefer = m_criteria[6]->isChecked();
    k.refArtikel = m_criteria[7]->isChecked();
    k.refPfand = m_criteria[8]->isChecked();
    k.refLager = m_criteria[9]->isChecked();
    runJob(QStringLiteral("Kundenreferenztest"), [this] { m_check.Referenztest(); });
}

// These are the last three entries of m_criteria, so a box added to an earlier group moves them
// first of all.
void TFrm_Datencheck::SB_StammdatenClick()
{
    auto& k = m_check.kriterien;
    k.stammKunden = m_criteria[10]->isChecked();
    k.stammLiefer = m_criteria[11]->isChecked();
    k.stammArtikel = m_criteria[12]->isChecked();
    runJob(QStringLiteral("Kundenprüfung"), [this] { m_check.Stammdatencheck(); });
}

void TFrm_Datencheck::SB_PartieClick()
{
    runJob(QStringLiteral("Partien"), [this] { m_check.Partienpruefung(); });
}

// Takes the limit from ED_Datum, which starts at today's date. It does not go through runJob, so
// no progress window opens.
void TFrm_Datencheck::SB_UpdatePartieClick()
{
    runTagged(QString(), [this] { m_check.PartienLoeschen(ED_Datum->date()); });
}

// The button stands above all reference pages, but the deletion exists for the stock page alone;
// on pages 0 to 3 it ends with a message.
void TFrm_Datencheck::SpeedButton1Click()
{
    if (PC1->currentIndex() != 4) {
        showInformation(QStringLiteral("Löschen nicht möglich !"));
        return;
    }
    if (askYesNo(QStringLiteral("fehlende Artikel aus Lagertabelle löschen")))
        runTagged(QString(), [this] { m_check.LagerreferenzLoeschen(); });
}

// Ticks all criteria before it asks, so they stay ticked even when the answer is no. The checks
// then run one after another, each under its own progress window. runJob returns no result, so
// this method does not learn how a check ended and has no condition between them.
void TFrm_Datencheck::BB_StartClick()
{
    runTagged(QStringLiteral("CHECK-(9) "), [this] {
        for (QCheckBox* cb : m_criteria)
            cb->setChecked(true);
        if (!askYesNo(QStringLiteral("Datenprüfung starten")))
            return;
        SB_BelegClick();
        SB_BelegposClick();
        SB_KonsistenzClick();
        SB_StammdatenClick();
        SB_PartieClick();
    });
}

// One stored procedure does the whole work. No doneText is given, so a good end is silent.
void TFrm_Datencheck::SB_ADUmsatzClick()
{
    runJob(QStringLiteral("Adressumsatz stellen"), [this] { m_check.SP_ADUMSATZ.ExecProc(); });
}

void TFrm_Datencheck::SB_ARUmsatzClick()
{
    runJob(QStringLiteral("Artikelumsatz stellen"), [this] { m_check.SP_ARUMSATZ.ExecProc(); });
}

// The result of runTagged decides on the message, so a failed deletion does not report success.
void TFrm_Datencheck::SB_TermineClick()
{
    if (runTagged(QStringLiteral("CHECK-(20) "), [this] { m_check.Qy_Erasetermine.ExecSQL(); }))
        showInformation(QStringLiteral("Termine gelöscht"));
}

// Both questions need a yes; any other answer ends here, and the second question is not shown
// unless the first was accepted.
void TFrm_Datencheck::SB_dbclearClick()
{
    if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Wollen Sie wirklich die Datenbank löschen ?"),
                       PromptYes | PromptNo) != PromptYes
        || prompts().show(PromptKind::Warning, QString(), QStringLiteral("Sind Sie absolut sicher ?"), PromptYes | PromptNo)
               != PromptYes)
        return;
    runJob(
        QStringLiteral("Datenbank löschen"),
        [this] {
            // Runs inside the job and before the procedure, so that no data set stays open on
            // tables about to be emptied. An error here also keeps the clearing from starting.
            if (closeAll)
                closeAll();
            // 1 clears the master data as well, 0 the movement data alone.
            m_check.SP_DBCLEAR.ParamByName(QStringLiteral("IMODUS")).setValue(CB_1->isChecked() ? 1 : 0);
            // Passes at most ten characters: a name of twelve loses its last two, a shorter one
            // goes through unchanged.
            m_check.SP_DBCLEAR.ParamByName(QStringLiteral("IUSER")).setValue(m_user.left(10));
            m_check.SP_DBCLEAR.ExecProc();
        },
        QStringLiteral("Datenbank gelöscht"));
}

} // namespace kh
