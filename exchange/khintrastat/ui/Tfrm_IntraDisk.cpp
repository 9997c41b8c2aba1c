/*
 * Runs the dialog that writes the declaration files for a directory the user picks and prints a
 * cover slip for each direction. ShowIntraDisk is the entry: it checks the parameters, creates the
 * dialog around a local IntraDisk and passes in the directions wanted. Creating the files reads
 * the open purchase and sales queries and keeps the result in m_ausgabe; printing takes its
 * figures from that result, so it must come second. IntraDisk does the work and reports back
 * through callbacks, which the dialog turns into memo lines and error messages.
 */
#include "exchange/khintrastat/ui/Tfrm_IntraDisk.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"
#include "core/ui/UiServices.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kh::khintrastat {

// Builds the controls and attaches the dialog to the disk object. The directions are not known
// here: ShowIntraDisk sets mitEinkauf and mitVerkauf after construction and before exec.
Tfrm_IntraDisk::Tfrm_IntraDisk(TDM_DB& dm, TDMINTRASTAT& is, IntrastatHooks hooks, IntraDisk& disk,
                               const IntraParameter& p, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_is(is), m_hooks(std::move(hooks)), m_disk(disk), m_p(p)
{
    setObjectName(QStringLiteral("frm_IntraDisk"));
    kh::runTagged(QStringLiteral("ID-(790)"), [&] {
        // Index 0 is the program itself, so this is the second argument after it. value() gives an
        // empty string when there are fewer, and the plain title is used; with "MEIER" the title
        // becomes "Disk (INTRASTAT) - [MEIER]".
        const QString user = QCoreApplication::arguments().value(2);
        setWindowTitle(user.isEmpty() ? QStringLiteral("frm_IntraDisk")
                                      : QStringLiteral("Disk (INTRASTAT) - [") + user + QLatin1Char(']'));
    });
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QGroupBox;
    auto* hl = new QVBoxLayout(hint);
    LB_Meldemonat = new QLabel;
    LB_Einkauf = new QLabel(QStringLiteral("Einkauf"));
    LB_Verkauf = new QLabel(QStringLiteral("Verkauf"));
    hl->addWidget(LB_Meldemonat);
    hl->addWidget(LB_Einkauf);
    hl->addWidget(LB_Verkauf);
    hl->addWidget(new QLabel(QStringLiteral("Wählen Sie das Ausgabeverzeichnis und \r\nschalten Sie den Drucker ein.")));
    DirectoryEdit1 = new kh::DirectoryEdit;
    DirectoryEdit1->setMaxLength(255);
    DirectoryEdit1->setToolTip(QStringLiteral("Wählen Sie das Ausgabeverzeichnis"));
    DirectoryEdit1->dialogTitle = DirectoryEdit1->toolTip();
    hl->addWidget(DirectoryEdit1);
    layout->addWidget(hint);
    auto* info = new QGroupBox(QStringLiteral("Disketten - Meldeverfahren"));
    auto* il = new QVBoxLayout(info);
    il->addWidget(new QLabel(QStringLiteral("Statistisches Bundesamt, Intrastat")));
    LB_Link = new QPushButton(QStringLiteral("https://www-idev.destatis.de"));
    LB_Link->setFlat(true);
    LB_Link->setCursor(Qt::PointingHandCursor);
    LB_Link->setStyleSheet(QStringLiteral("QPushButton { text-align: left; } QPushButton:hover { color: red; "
                                          "text-decoration: underline; }"));
    il->addWidget(LB_Link);
    connect(LB_Link, &QPushButton::clicked, this, [this] { LB_LinkClick(); });
    layout->addWidget(info);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(Memo1);
    LB_Status = new QLabel(QStringLiteral("Bereit zur Datenaufbereitung..."));
    QFont big = LB_Status->font();
    big.setPointSize(big.pointSize() + 4);
    LB_Status->setFont(big);
    layout->addWidget(LB_Status);
    auto* buttons = new QHBoxLayout;
    btnCreateFile = new QPushButton(QStringLiteral("Ausgabedatei erzeugen"));
    btnPrintReport = new QPushButton(QStringLiteral("Begleitzettel drucken"));
    btnClose = new QPushButton(QStringLiteral("Schließen"));
    for (QPushButton* b : {btnCreateFile, btnPrintReport, btnClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    // The hints of the controls under the mouse or with the focus, as long as the dialog is open.
    ApplicationHint::instance()->setHandler(this, [this] { StatusBar1->showMessage(ApplicationHint::instance()->Hint()); });
    connect(btnCreateFile, &QPushButton::clicked, this, [this] { btnCreateFileClick(); });
    connect(btnPrintReport, &QPushButton::clicked, this, [this] { btnPrintReportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    kh::runTagged(QStringLiteral("ID-(111) "), [&] {
        Memo1->clear();
        // The data directory is only the suggested target; btnCreateFileClick reads the field
        // again at each click.
        DirectoryEdit1->setText(m_dm.DatenVerzeichnis);
        m_erzeugt = false;
    });
    // The callback captures this dialog, so the disk object must not log through it once the
    // dialog is gone. ShowIntraDisk uses the disk for nothing more after exec returns.
    m_disk.protokoll = [this](const QString& s) { Memo1->appendPlainText(s); };
    m_disk.fehler = [](const QString& s) { kh::showError(s); };
}

// Collects the rows of the queries that are open and lets the disk object write the files. If its
// error flag is set, the click does nothing, and the memo and the previous result stay as they
// are.
void Tfrm_IntraDisk::btnCreateFileClick()
{
    kh::runTagged(QStringLiteral("ID-(762) "), [&] {
        if (m_disk.fehlerFlag)
            return;
        Memo1->clear();
        // Records that a run was started, not that it produced a file. The print button tests the
        // two separately and has its own message for each case.
        m_erzeugt = true;
        LB_Status->setText(QStringLiteral("Bitte warten, Daten werden aufbereitet..."));
        QList<IntraZeile> ek, vk;
        // The open state is kept apart from the rows, because a null pointer below stands for a
        // query that is not open, while an open query without rows is passed as an empty list.
        const bool ekOffen = m_is.QY_INTRASTAT_EK.Active(), vkOffen = m_is.QY_INTRASTAT_VK.Active();
        if (ekOffen)
            ek = TDMINTRASTAT::zeilen(m_is.QY_INTRASTAT_EK);
        if (vkOffen)
            vk = TDMINTRASTAT::zeilen(m_is.QY_INTRASTAT_VK);
        // Data directory and chosen output directory are passed separately. The result replaces
        // that of the previous run, so cover slips refer to the latest files.
        m_ausgabe = m_disk.ausgabeErzeugen(mitEinkauf, mitVerkauf, ekOffen ? &ek : nullptr, vkOffen ? &vk : nullptr,
                                           m_p, m_dm.DatenVerzeichnis, DirectoryEdit1->text());
        if (!m_ausgabe.status.isEmpty())
            LB_Status->setText(m_ausgabe.status);
    });
}

// Prints the slip for one direction. The figures are passed to the report as name and value pairs,
// the parameter query is bound as its data source, and the print hook is then called with a
// template pattern. A run without rows prints nothing.
void Tfrm_IntraDisk::PPrintBegleitzettel(const QString& label, const QString& materialNr, const IntraDisk::Lauf& lauf)
{
    kh::withTag(QStringLiteral("ID-(127) "), [&] {
        if (lauf.zeilen > 0) {
            const IntraDisk::Begleitzettel b = IntraDisk::begleitzettel(label, m_disk.anmeldeMonat(), materialNr, lauf);
            // Names and values are matched by position, so a new entry has to go into both lists
            // at the same place.
            const QStringList names{QStringLiteral("EKoderVK"),       QStringLiteral("GesamtREWert"),
                                    QStringLiteral("GesamtStatWert"), QStringLiteral("MaterialNummer"),
                                    QStringLiteral("AnmeldeMonat"),   QStringLiteral("AnzahlSaetze")};
            const QStringList values{b.EKoderVK,       b.GesamtREWert, b.GesamtStatWert,
                                     b.MaterialNummer, b.AnmeldeMonat, b.AnzahlSaetze};
            m_is.setWerte(names, values);
            // The global report module may be absent; the values are then set only in the data
            // module above.
            if (kh::DMGLOBAL)
                kh::DMGLOBAL->SetSQLWerte(QVariantList(names.begin(), names.end()), QVariantList(values.begin(), values.end()));
            kh::report::DataSetSource source(m_is.Qy_ISParameter);
            m_is.BDEP_Intrastat.setSource(&source);
            // The report component is left pointing at source, a local object. This guard is
            // declared after source and so is destroyed before it, which removes the pointer while
            // it is still valid, even when the print hook throws. It also empties the values, so
            // they do not linger for a later report.
            struct Unbind
            {
                TDMINTRASTAT& is;
                ~Unbind()
                {
                    is.BDEP_Intrastat.setSource(nullptr);
                    is.Qy_Werte.setData({}, {});
                }
            } unbind{m_is};
            if (m_hooks.druck)
                m_hooks.druck(&source, QStringLiteral("ISID_*.rtm"), QStringLiteral("INTRASTAT-Aufkleber ") + label);
        }
        Memo1->appendPlainText(QStringLiteral("Begleitzetteldruck ") + label);
    });
}

// A missing hook, a hook that returns false and one that throws all end in the same message. The
// && keeps an empty hook from being called, which would itself throw.
void Tfrm_IntraDisk::LB_LinkClick()
{
    bool ok = false;
    try {
        ok = m_hooks.web && m_hooks.web(LB_Link->text());
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        kh::showError(QStringLiteral("Fehler beim Aufrufen der Seite !"));
}

// Prints slips only after a run, and only for directions that are both wanted and have a file. If
// purchases alone are wanted and their run gave no file, ek and vk are both false and the user is
// told that there are no valid records.
void Tfrm_IntraDisk::btnPrintReportClick()
{
    kh::runTagged(QStringLiteral("ID-(762) "), [&] {
        if (!m_erzeugt) {
            kh::showInformation(QStringLiteral("Bitte erzeugen Sie erst die Ausgabedateien, Button <Ausgabedatei erzeugen>."));
            return;
        }
        const bool ek = mitEinkauf && m_ausgabe.einkauf.datei, vk = mitVerkauf && m_ausgabe.verkauf.datei;
        if ((!ek && !vk) || m_disk.fehlerFlag) {
            kh::showInformation(QStringLiteral("Es liegen keine gültigen Sätze für die Intrastat-Meldung vor."));
            return;
        }
        LB_Status->setText(QStringLiteral("Bitte warten, Begleitzettel werden gedruckt..."));
        // Arrivals use parameter A(6) as material number and dispatches A(7), so the two calls
        // must not be mixed up.
        if (ek)
            PPrintBegleitzettel(QStringLiteral("Eingang"), m_p.A(6), m_ausgabe.einkauf);
        if (vk)
            PPrintBegleitzettel(QStringLiteral("Versendung"), m_p.A(7), m_ausgabe.verkauf);
        LB_Status->setText(QStringLiteral("Begleitzettel wurden gedruckt.\r\n\r\nWenn Sie die Ausgabedateien bereits "
                                          "erzeugt haben,\r\nkönnen Sie dieses Fenster verlassen."));
    });
}

// Opens the dialog modally, or returns without showing it if the parameter check fails. The disk
// object is local and declared before the dialog, so it outlives the dialog that refers to it.
void ShowIntraDisk(TDM_DB& dm, TDMINTRASTAT& is, const IntrastatHooks& hooks, bool einkauf, bool verkauf,
                   const QString& periode, QWidget* parent)
{
    kh::withTag(QStringLiteral("ID-(762) "), [&] {
        IntraDisk disk;
        // Set before the check, since the dialog that installs the same handler does not exist yet
        // and errors found by PCheckParameter need a way to the user.
        disk.fehler = [](const QString& s) { kh::showError(s); };
        const IntraParameter p = is.parameter();
        if (!disk.PCheckParameter(p))
            return;
        Tfrm_IntraDisk dialog(dm, is, hooks, disk, p, parent);
        dialog.LB_Meldemonat->setText(QStringLiteral("Meldemonat : ") + periode);
        dialog.LB_Einkauf->setVisible(einkauf);
        dialog.LB_Verkauf->setVisible(verkauf);
        // The labels above only show the choice; these flags are what the create and print buttons
        // go by, so they must be set before exec.
        dialog.mitEinkauf = einkauf;
        dialog.mitVerkauf = verkauf;
        dialog.exec();
    });
}

} // namespace kh::khintrastat
