/*
 * Runs the records of a given lot data set through a chosen report template into the archive
 * folder and lists the files found there. The constructor fills the template and file lists;
 * StartClick loads the template, connects the lots to the global report and leaves the loop to
 * archiviereLose, which calls back for generating, logging and progress. The report and its data
 * pipeline belong to the shared TDMGLOBAL, so the settings made for a run have to be taken back
 * however it ends.
 */
#include "documentflow/ui/TFrm_Archiv.h"

#include "documentflow/LotArchive.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace kh {

// global and partie are held by reference and must outlive the dialog. The functions in dienste
// are moved in and asked for the directories again at each use, so a changed directory takes
// effect without reopening.
TFrm_Archiv::TFrm_Archiv(TDMGLOBAL& global, kh::db::DataSet& partie, ArchivDienste dienste, QWidget* parent)
    : QDialog(parent)
    , m_global(global)
    , m_partie(partie)
    , m_dienste(std::move(dienste))
{
    setObjectName(QStringLiteral("Frm_Archiv"));
    setWindowTitle(QStringLiteral("Archivierung"));
    resize(510, 320);
    auto* all = new QVBoxLayout(this);
    auto* dir = new QHBoxLayout;
    dir->addWidget(new QLabel(QStringLiteral("Archivverzeichnis"), this));
    E_Verzeichnis = new QLineEdit(this);
    E_Verzeichnis->setReadOnly(true);
    dir->addWidget(E_Verzeichnis, 1);
    all->addLayout(dir);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Reportliste :"), this));
    LB_Reports = new QListWidget(this);
    left->addWidget(LB_Reports);
    middle->addLayout(left);
    Tabs = new QTabWidget(this);
    M_Protokoll = new QPlainTextEdit(Tabs);
    M_Protokoll->setReadOnly(true);
    LV_Archiv = new QTreeWidget(Tabs);
    LV_Archiv->setColumnCount(2);
    LV_Archiv->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Datum")});
    LV_Archiv->setRootIsDecorated(false);
    Tabs->addTab(M_Protokoll, QStringLiteral("Protokoll"));
    Tabs->addTab(LV_Archiv, QStringLiteral("Archivverzeichnis"));
    middle->addWidget(Tabs, 1);
    all->addLayout(middle, 1);
    Progress = new QProgressBar(this);
    all->addWidget(Progress);
    SB_Start = new QPushButton(QStringLiteral("Archivierung starten"), this);
    all->addWidget(SB_Start);

    runTagged(QStringLiteral("ACH-(0)"), [&] {
        const QString archiv = m_dienste.archivVerzeichnis ? m_dienste.archivVerzeichnis() : QString();
        E_Verzeichnis->setText(QDir::toNativeSeparators(archiv));
        const QString reports = m_dienste.reportVerzeichnis ? m_dienste.reportVerzeichnis() : QString();
        LB_Reports->addItems(QDir(reports).entryList({QStringLiteral("POS*.rtm")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
        ArchivAnzeigen();
        // The record count is asked only of an open data set; a closed one counts as 0.
        M_Protokoll->appendPlainText(QStringLiteral("Anzahl Partien : %1").arg(m_partie.Active() ? m_partie.RecordCount() : 0));
    });
    connect(SB_Start, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { StartClick(); }); });
    connect(LV_Archiv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && m_dienste.oeffnen)
            m_dienste.oeffnen(QDir(m_dienste.archivVerzeichnis()).filePath(item->text(0)));
    });
}

TFrm_Archiv::~TFrm_Archiv() = default;

// Rebuilds the list from the files on disk. Clearing first keeps repeated calls from doubling
// entries, and each new item attaches itself to the tree, which owns it.
void TFrm_Archiv::ArchivAnzeigen()
{
    LV_Archiv->clear();
    const QString archiv = m_dienste.archivVerzeichnis ? m_dienste.archivVerzeichnis() : QString();
    for (const QFileInfo& f : QDir(archiv).entryInfoList(QDir::Files, QDir::Name))
        new QTreeWidgetItem(LV_Archiv, {f.fileName(), f.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm"))});
}

void TFrm_Archiv::StartClick()
{
    // Checked before the shared report is touched, so there is nothing to undo when no template is
    // selected.
    if (!LB_Reports->currentItem()) {
        showInformation(QStringLiteral("Formular auswählen !"));
        return;
    }
    const QString reports = m_dienste.reportVerzeichnis ? m_dienste.reportVerzeichnis() : QString();
    const QString archiv = m_dienste.archivVerzeichnis ? m_dienste.archivVerzeichnis() : QString();
    report::Report& r = m_global.ReportGlobal;
    r.LoadFromFile(QDir(reports).filePath(LB_Reports->currentItem()->text()));
    // A local object whose address goes into the shared pipeline, so the pipeline has to be
    // cleared before this method returns.
    report::DataSetSource source(m_partie);
    m_global.BDEPGlobal.setSource(&source);
    m_global.SetCurrentRecord(true);
    M_Protokoll->appendPlainText(QDir::toNativeSeparators(archiv));
    const int anzahl = m_partie.Active() ? m_partie.RecordCount() : 0;
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy indicator instead of a
    // position.
    Progress->setMaximum(std::max(1, anzahl));
    Progress->setValue(0);
    // Counterpart of the two settings above; called on both the failure and the success path.
    const auto ende = [&] {
        m_global.SetCurrentRecord(false);
        m_global.BDEPGlobal.setSource(nullptr);
    };
    try {
        // Declared inside the try block so that it is destroyed before ende runs, on either path.
        AbbruchLauf lauf(QStringLiteral("Archivierung"), QStringLiteral("Partien werden archiviert"));
        LotArchiveSteps steps;
        steps.erzeugen = [&] { return r.Generate(); };
        steps.protokoll = [this](const QString& line) { M_Protokoll->appendPlainText(line); };
        // The bar counts lots while lauf gets a whole percentage: lot 3 of 12 gives 25, lot 1 of 3
        // gives 33. The result of Schritt goes back to archiviereLose.
        steps.schritt = [&](int position) {
            Progress->setValue(position);
            return lauf.Schritt(anzahl > 0 ? 100 * position / anzahl : 0);
        };
        archiviereLose(m_partie, archiv, steps);
        // Also fills the bar for an empty list, where the maximum is 1 and no lot moved it.
        Progress->setValue(Progress->maximum());
    } catch (...) {
        ende();
        // Files written before the failure should show in the list as well.
        ArchivAnzeigen();
        throw;
    }
    ende();
    ArchivAnzeigen();
}

} // namespace kh
