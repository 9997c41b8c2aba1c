/*
 * Shows the dunning list of one customer and prints the letter from it, and on request raises the
 * dunning level. The constructor loads the list, works out the grid columns from the caller's
 * layout and registers as a listener, so that later cursor moves and data changes in the list
 * refresh the labels. Deleting and printing work on that list, while the level goes through the
 * customer table. FormClose ends the listening, closes the list and empties the value row of the
 * report globals. Both datasets are held by reference and must outlive the window.
 */
#include "documentflow/ui/TFrm_Mahnung.h"

#include "documentflow/Mahnung.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/OffenePostenSpalten.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/MemTable.h"
#include "core/report/DataSetSource.h"
#include "core/report/ReportError.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GridCursor.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kh {

namespace {

struct Spalte
{
    const char* feld;
    const char* titel;
};
// Payment terms appended after the caller's columns, 40 pixels wide except "Zahlart".
constexpr Spalte kZusatz[] = {{"BE_ZAHLART", "Zahlart"}, {"BE_ZB", "Zb."},       {"BE_ZBTAGE", "Tage"},
                              {"BE_ZBTAGE1", "Sk1-Tg"},  {"BE_ZBSK1", "Sk 1%"}, {"BE_ZBTAGE2", "Sk2-Tg"},
                              {"BE_ZBSK2", "Sk 2%"}};
// Columns when the caller passes no layout.
const QStringList kStandard{"BE_BELEGART", "BE_NUMMER", "BE_DATUM", "BE_FALLDAT", "BE_NAME1",
                            "BE_BRUTTO",   "BE_ZAHLBETRAG", "BE_OP"};

// A closed dataset, an empty one and a missing field all give an empty text, so the labels go
// blank instead of raising an error.
QString feldText(db::DataSet& ds, const char* feld)
{
    if (!ds.Active() || ds.IsEmpty())
        return {};
    db::Field* f = ds.FindField(QString::fromLatin1(feld));
    return f ? f->asString() : QString();
}

} // namespace

TFrm_Mahnung::TFrm_Mahnung(db::DataSet& kunden, db::MemTable& liste, std::function<void()> listeLaden,
                           const QList<GridColumnState>& layout, QWidget* parent)
    : TFrm_Standard(parent), m_kunden(kunden), m_liste(liste)
{
    setObjectName(QStringLiteral("TFrm_Mahnung"));
    setWindowTitle(QStringLiteral("Mahnung"));
    DesignWidth = 730;
    DesignHeight = 470;
    // DMGLOBAL is looked up at each call, not when the window is built, so the dialog gets the
    // value row that exists at printing time, or null.
    DruckDialog = [](report::DataSource* daten, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(daten, DMGLOBAL ? &DMGLOBAL->Qy_Werte : nullptr, mask, caption);
    };

    auto* body = new QVBoxLayout(Client);
    auto* kopf = new QGridLayout;
    kopf->addWidget(new QLabel(QStringLiteral("Mahnung für : "), Client), 0, 0);
    LB_Name = new QLabel(Client);
    LB_Name->setObjectName(QStringLiteral("LB_Name"));
    LB_Strasse = new QLabel(Client);
    LB_Strasse->setObjectName(QStringLiteral("LB_Strasse"));
    LB_Ort = new QLabel(Client);
    LB_Ort->setObjectName(QStringLiteral("LB_Ort"));
    kopf->addWidget(LB_Name, 0, 1);
    kopf->addWidget(LB_Strasse, 1, 1);
    kopf->addWidget(LB_Ort, 2, 1);
    kopf->addWidget(new QLabel(QStringLiteral("letzte Mahnung am :"), Client), 0, 2);
    LB_MahnLast = new QLabel(Client);
    LB_MahnLast->setObjectName(QStringLiteral("LB_MahnLast"));
    kopf->addWidget(LB_MahnLast, 0, 3);
    kopf->addWidget(new QLabel(QStringLiteral("Mahnstufe :"), Client), 1, 2);
    LB_MahnStufe = new QLabel(Client);
    LB_MahnStufe->setObjectName(QStringLiteral("LB_MahnStufe"));
    kopf->addWidget(LB_MahnStufe, 1, 3);
    kopf->addWidget(new QLabel(QStringLiteral("Mahngebühren"), Client), 3, 0);
    CE_Mahngebuehr = new QDoubleSpinBox(Client);
    CE_Mahngebuehr->setObjectName(QStringLiteral("CE_Mahngebuehr"));
    CE_Mahngebuehr->setDecimals(2);
    CE_Mahngebuehr->setRange(0, 99999.99);
    // The fee is typed with the decimal comma: "5,00" is five, not five hundred.
    CE_Mahngebuehr->setLocale(QLocale(QLocale::German, QLocale::Germany));
    kopf->addWidget(CE_Mahngebuehr, 3, 1);
    kopf->addWidget(new QLabel(QStringLiteral("Zahlungsfrist"), Client), 3, 2);
    auto* frist = new QHBoxLayout;
    CE_Zahlfrist = new QSpinBox(Client);
    CE_Zahlfrist->setObjectName(QStringLiteral("CE_Zahlfrist"));
    CE_Zahlfrist->setRange(0, 9999);
    frist->addWidget(CE_Zahlfrist);
    frist->addWidget(new QLabel(QStringLiteral("Tage"), Client));
    kopf->addLayout(frist, 3, 3);
    body->addLayout(kopf);

    DBG_OP = new DBGrid(Client);
    DBG_OP->setObjectName(QStringLiteral("DBG_OP"));
    DBG_OP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG_OP->setSelectionBehavior(QAbstractItemView::SelectRows);
    body->addWidget(DBG_OP, 1);

    auto* knoepfe = new QHBoxLayout;
    BT_Loeschen = new QPushButton(QStringLiteral("Löschen"), Client);
    BT_Loeschen->setObjectName(QStringLiteral("BT_Loeschen"));
    BT_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    BT_Drucken->setObjectName(QStringLiteral("BT_Drucken"));
    BT_Mahnstufe = new QPushButton(QStringLiteral("Mahnstufe setzen"), Client);
    BT_Mahnstufe->setObjectName(QStringLiteral("BT_Mahnstufe"));
    BT_Schliessen = new QPushButton(QStringLiteral("Schließen"), Client);
    BT_Schliessen->setObjectName(QStringLiteral("BT_Schliessen"));
    for (QPushButton* b : {BT_Loeschen, BT_Drucken, BT_Mahnstufe, BT_Schliessen}) {
        // Push buttons in a dialog are auto-default, so without this Enter in one of the number
        // fields could press a button, and "Löschen" is the first in the row.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch(1);
    body->addLayout(knoepfe);
    connect(BT_Loeschen, &QPushButton::clicked, this, [this] { LoeschenClick(); });
    connect(BT_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });
    connect(BT_Mahnstufe, &QPushButton::clicked, this, [this] { MahnstufeClick(); });
    connect(BT_Schliessen, &QPushButton::clicked, this, [this] { reject(); });

    runTagged(QStringLiteral("ZAMA-(1) "), [&] {
        // Without a load function the list is shown with whatever rows it already holds. The
        // loading comes before the column work because the FindField checks below need the fields
        // of the list.
        if (listeLaden)
            listeLaden();
        if (!m_liste.Active())
            m_liste.Open();
        // The amounts to the cent, as in the payments window's open items.
        for (const char* f : {"BE_BRUTTO", "BE_NETTO", "BE_NETTOWARENWERT", "BE_OP", "BE_ZAHLBETRAG", "BE_SKBETRAG",
                              "BE_PFANDWERT"})
            if (db::Field* feld = m_liste.FindField(QString::fromLatin1(f)))
                feld->setDisplayFormat(QStringLiteral("#,##0.00"));
        // The caller's visible columns in its order, then the payment terms.
        QList<GridColumnState> sichtbar;
        // Hidden columns and fields the list doesn't have are dropped here, so a layout from a
        // grid with more fields does no harm.
        for (const GridColumnState& s : layout)
            if (s.visible && m_liste.FindField(s.field))
                sichtbar.append(s);
        // Sorts by the position on screen, not by the order in the layout: visible fields A at 2
        // and C at 1 give C, A. The stable sort keeps the layout's order where two positions are
        // equal.
        std::stable_sort(sichtbar.begin(), sichtbar.end(),
                         [](const GridColumnState& a, const GridColumnState& b) { return a.position < b.position; });
        QStringList spalten;
        for (const GridColumnState& s : sichtbar)
            spalten.append(s.field.toUpper());
        // Reached for an empty layout and also when the filter above left nothing over. The
        // standard fields are checked against the list too.
        if (spalten.isEmpty())
            for (const QString& f : kStandard)
                if (m_liste.FindField(f))
                    spalten.append(f);
        QStringList zusatz;
        for (const Spalte& s : kZusatz) {
            const QString f = QString::fromLatin1(s.feld);
            // A payment term the caller already shows isn't added twice. The comparison is
            // case-sensitive and works because the caller's names were put in upper case above.
            if (m_liste.FindField(f) && !spalten.contains(f))
                zusatz.append(f);
        }
        m_model = new db::DataSetModel(m_liste, this);
        m_model->setReadOnly(true);
        m_model->setColumns(spalten + zusatz);
        // The caller's columns under the captions of its grid.
        for (const QString& f : spalten)
            if (const QString titel = offenePostenTitel(f); !titel.isEmpty())
                m_model->setColumnTitle(f, titel);
        for (const Spalte& s : kZusatz)
            m_model->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
        DBG_OP->setModel(m_model);
        // Widths can be set only after setModel, since the header has no sections before. A width
        // of 0 or less leaves the grid's default, and so does the standard column set, for which
        // sichtbar is empty.
        for (const GridColumnState& s : sichtbar) {
            const int c = int(spalten.indexOf(s.field.toUpper()));
            if (c >= 0 && s.width > 0)
                DBG_OP->setColumnWidth(c, s.width);
        }
        // The added terms start right behind the caller's columns: with 8 of those, zusatz[1] is
        // grid column 9, counted from 0.
        for (int i = 0; i < zusatz.size(); ++i)
            if (zusatz[i] != QLatin1String("BE_ZAHLART"))
                DBG_OP->setColumnWidth(int(spalten.size()) + i, 40);
        followCursor(DBG_OP, m_liste);
        // Registered only now, so the events of loading and opening don't reach a half-built
        // window. The labels therefore need the explicit first fill that follows.
        m_liste.addListener(this);
        AnzeigeAktualisieren();
    });
}

TFrm_Mahnung::~TFrm_Mahnung()
{
    // The list belongs to the caller and can live longer than the window, so listening must also
    // end when the window is destroyed without FormClose having run.
    stopListening();
}

void TFrm_Mahnung::dataSetEvent(db::DataSet&, db::DataSetEvent event, const db::Field*)
{
    // Other events leave the labels as they are. The call comes out of an operation on the list,
    // so an error while filling labels must not break off that operation. Only m_liste is listened
    // to; changes to the customer table don't arrive here.
    if (event == db::DataSetEvent::Scrolled || event == db::DataSetEvent::DataChanged
        || event == db::DataSetEvent::Opened)
        runIgnoringErrors([this] { AnzeigeAktualisieren(); });
}

void TFrm_Mahnung::AnzeigeAktualisieren()
{
    // Name and address come from the current list row, the last dunning date and level from the
    // customer table. Once the last line is deleted the address goes blank while the dunning data
    // stay.
    LB_Name->setText(feldText(m_liste, "BE_NAME1"));
    LB_Strasse->setText(feldText(m_liste, "BE_STRASSE"));
    LB_Ort->setText(feldText(m_liste, "BE_ORT"));
    LB_MahnLast->setText(feldText(m_kunden, "KD_MAHNLAST"));
    LB_MahnStufe->setText(feldText(m_kunden, "KD_MAHNSTUFE"));
}

void TFrm_Mahnung::LoeschenClick()
{
    runTagged(QStringLiteral("ZAMA-(5) "), [&] {
        // Tested before the question, so an empty list doesn't ask for a confirmation that has
        // nothing to delete.
        if (!m_liste.Active() || m_liste.IsEmpty())
            return;
        // Any answer but Yes, closing the prompt included, keeps the line.
        if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Position löschen ?"), PromptYes | PromptNo)
            != PromptYes)
            return;
        m_liste.Delete();
    });
}

void TFrm_Mahnung::DruckenClick()
{
    runTagged(QStringLiteral("ZAMA-(10) "), [&] {
        // Checked before anything is changed, as all steps below write to the report globals.
        if (!DMGLOBAL)
            throw report::ReportError(QStringLiteral("Reportmodul nicht angelegt"));
        // Has to happen before the dialog opens, so that the letter gets the fee and period as
        // they stand in the fields now.
        MahnWerteSetzen(*DMGLOBAL, CE_Mahngebuehr->value(), CE_Zahlfrist->value());
        // The letter reads the customer as "BDEPKunden", its current record.
        report::DataSetSource kunde(m_kunden);
        // The first shared pipeline is borrowed for this print. Its source is the local object
        // above, so the pipeline must not be used with it after this function ends.
        report::Pipeline& p = DMGLOBAL->BDEPDaten[0];
        p.setUserName(QStringLiteral("BDEPKunden"));
        p.setSource(&kunde);
        p.setRange(report::PipelineRange::CurrentRecord);
        p.setVisible(true);
        // Puts the shared pipelines back on leaving the block, also when the dialog throws. It is
        // declared after kunde and so destroyed before it: the reset runs while the pipeline's
        // source still exists. DMGLOBAL is tested again because the dialog ran in between.
        struct Zuruecksetzen
        {
            ~Zuruecksetzen()
            {
                if (DMGLOBAL)
                    DMGLOBAL->SetBDEPStandard();
            }
        } zuruecksetzen;
        report::DataSetSource liste(m_liste);
        // Printing reads through the same list the grid shows and can move its cursor, so the row
        // is noted here and set again afterwards.
        const int zeile = m_liste.currentRow();
        DruckDialog(&liste, QStringLiteral("ZAMA*.rtm"), QStringLiteral("Mahnungen"));
        // The bounds are tested against the list as it is after printing: with 5 rows, 0 to 4 are
        // accepted; -1 for no current row leaves the cursor alone.
        if (zeile >= 0 && zeile < m_liste.fetchedRowCount())
            m_liste.moveTo(zeile);
    });
}

void TFrm_Mahnung::MahnstufeClick()
{
    runTagged(QStringLiteral("ZAMA-(12) "), [&] {
        MahnstufeSetzen(m_kunden, Heute());
        // Needed because the level changes in the customer table, which sends this window no
        // events.
        AnzeigeAktualisieren();
    });
}

void TFrm_Mahnung::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("ZAMA-(3) "), [&] {
        // The listener goes first, so closing the list doesn't send events to a window that is
        // shutting down.
        m_liste.removeListener(this);
        m_liste.Close();
        // Fee and period belong to this letter; emptying the value row keeps them from turning up
        // in a later print.
        if (DMGLOBAL && DMGLOBAL->Qy_Werte.rowCount() > 0)
            DMGLOBAL->Qy_Werte.setData({}, {});
    });
}

std::unique_ptr<TFrm_Mahnung> MahnFenster(TDMOP& dm, const QList<GridColumnState>& layout, QWidget* parent)
{
    // The load function keeps a reference to dm and runs inside the constructor, so the list is
    // already filled when the window is returned. The window also refers to two tables of dm,
    // which must therefore outlive it.
    return std::make_unique<TFrm_Mahnung>(dm.Tb_Kunden, dm.MD_MAHNUNG, [&dm] { dm.MahnListeLaden(); }, layout, parent);
}

int MahnDialog(TDMOP& dm, const QList<GridColumnState>& layout, QWidget* parent)
{
    // The temporary pointer lives to the end of this statement, so the window stays alive
    // throughout exec and is destroyed before the return. The dialog's result is dropped.
    MahnFenster(dm, layout, parent)->exec();
    return 0;
}

} // namespace kh
