/*
 * Runs the EDI export of documents from a dialog with five stacked pages: customers, parameters,
 * documents with their lines, protocol and EDI text. The constructor builds the widgets;
 * FormActivate then handles the login, creates m_edi and m_run and loads customer and company
 * data, so it has to succeed before the run buttons can work. A button handler gathers its input
 * from the fields and the current customer, passes it to m_run inside runGuarded, and the run's
 * texts are copied into the panes afterwards. Printing, mail, search and progress go through
 * hooks, which programHooks fills for the real program.
 */
#include "exchange/khedi/ui/TFrm_EDI.h"

#include "exchange/khedi/ui/PanePrint.h"
#include "exchange/khedi/ui/TFrm_EDIParam.h"
#include "exchange/khedi/ui/Tfrm_info.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/mail/ui/TFrm_Mailneu.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kh::khedi {

namespace {

// Caption and tooltip for each bar button. The index is also the page number in PC1, so this order
// must match the order in which build() adds the pages.
const char* const kBarTexts[5][2] = {
    {"EDI\r\nKunden", "Auswahl des EDI-Kunden"},
    {"EDI\r\nParameter", "Bearbeiten der EDI-Parameter"},
    {"Belege\r\naufbereiten", "Aufbereiten der Rechnungen "},
    {"EDI\r\nProtokoll", "Anzeige des EDI-Protokoll"},
    {"EDI\r\nDatenexport", "Export der Belege in das EDI-Format"},
};

// Fixed pitch without wrapping keeps columns aligned and shows each protocol line as one line.
QPlainTextEdit* pane(QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->setReadOnly(true);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    return e;
}

// Reduces the CR LF in the literals to the plain LF that Qt uses for line breaks in labels and
// tooltips.
QString text(const char* s) { return QString::fromUtf8(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

} // namespace

TFrm_EDI::TFrm_EDI(TDM_DB& dm, QStringList arguments, EdiWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setWindowTitle(QStringLiteral("EDIFact - Datentransfer"));
    setSizeGripEnabled(true);
    setMinimumSize(740, 620);
    build();
    // A failing start is reported and remembered in m_created instead of leaving the constructor,
    // so the caller gets a window object either way.
    try {
        m_created = m_start.Erstellen();
    } catch (const std::exception& e) {
        reportError(QStringLiteral("EDI-(2) ") + QString::fromUtf8(e.what()));
        m_created = false;
    }
    if (m_created)
        setWindowTitle(QStringLiteral("EDI-Übergabe ") + m_start.mandantName());
    // Must come after build(), because it touches the page stack, the bar buttons and the tool
    // buttons.
    showPage(0);
}

TFrm_EDI::~TFrm_EDI() = default;

// Creates the widgets and connections only. The tables get their models later: customers in
// FormActivate, documents and lines in fillBelege, totals in showPanes.
void TFrm_EDI::build()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    for (int i = 0; i < 5; ++i) {
        bar[i] = new QPushButton(text(kBarTexts[i][0]), this);
        bar[i]->setToolTip(QString::fromUtf8(kBarTexts[i][1]));
        bar[i]->setCheckable(true);
        bar[i]->setMinimumHeight(48);
        // A click toggles a checkable button by itself. showPage sets all five states again, so
        // clicking the button of the current page leaves it pressed.
        connect(bar[i], &QPushButton::clicked, this, [this, i] { showPage(i); });
        left->addWidget(bar[i]);
    }
    left->addStretch();
    root->addLayout(left);

    auto* main = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    // Makes one step button. The handlers take no argument, so Qt drops the checked flag of
    // clicked. The returned pointer is kept for PC1Change, which enables the buttons page by page.
    const auto tool = [&](const char* t, void (TFrm_EDI::*fn)()) {
        auto* b = new QPushButton(QString::fromUtf8(t), this);
        connect(b, &QPushButton::clicked, this, fn);
        tools->addWidget(b);
        return b;
    };
    SB_daten = tool("1.Daten aufbereiten", &TFrm_EDI::SB_datenClick);
    SB_Check = tool("2. Datenprüfung", &TFrm_EDI::SB_CheckClick);
    SB_Edi = tool("3. EDI-Export", &TFrm_EDI::SB_EdiClick);
    SB_Drucken = tool("4.Drucken", &TFrm_EDI::SB_DruckenClick);
    SB_Abschluss = tool("5.Abschließen", &TFrm_EDI::SB_AbschlussClick);
    SB_Mail = tool("6.Mailversandt", &TFrm_EDI::SB_MailClick);
    SB_Info = new QPushButton(QStringLiteral("Info"), this);
    connect(SB_Info, &QPushButton::clicked, this, [this] {
        if (m_hooks.info)
            m_hooks.info();
    });
    tools->addWidget(SB_Info);
    bt_xml = new QPushButton(QStringLiteral("XML"), this);
    bt_xml->setVisible(false);
    connect(bt_xml, &QPushButton::clicked, this, [this] {
        if (!askYesNo(QStringLiteral("einzelnene beleg jetzt nach XML exportieren?")))
            return;
        try {
            // XMLBeleg works on the record where Qy_Beleg stands, which the row handler in
            // fillBelege moves to the selected document. The null test comes first because m_edi
            // does not exist until FormActivate has created it.
            if (m_edi && m_edi->Qy_Beleg().Active() && !m_edi->Qy_Beleg().Eof())
                XMLBeleg(*m_edi, m_run->xml, m_edi->Qy_Beleg());
        } catch (const std::exception&) {
            // the single document's button keeps quiet about failures
        }
    });
    tools->addWidget(bt_xml);
    main->addLayout(tools);

    LB_Kunde = new QLabel(this);
    LB_Kunde->setStyleSheet(QStringLiteral("background: #ffe9a8; padding: 4px;"));
    main->addWidget(LB_Kunde);
    LB_Header = new QLabel(QStringLiteral("EDIFact - Export ( INVOICE - Seeburger-Konverter)"), this);
    QFont big = LB_Header->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    LB_Header->setFont(big);
    main->addWidget(LB_Header);

    PC1 = new QStackedWidget(this);
    // page 0: customers
    auto* p0 = new QWidget(PC1);
    auto* l0 = new QVBoxLayout(p0);
    DBG_Kunden = new QTableView(p0);
    DBG_Kunden->setAlternatingRowColors(true);
    DBG_Kunden->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG_Kunden->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG_Kunden->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l0->addWidget(DBG_Kunden);
    LB_Detail = new QLabel(p0);
    LB_Detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l0->addWidget(LB_Detail);
    auto* r0 = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("EDI-Parameter bearbeiten"), p0);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_EDI::SpeedButton1Click);
    cb_XML = new QCheckBox(QStringLiteral("XML-Datenexport (kein Konverter)"), p0);
    connect(cb_XML, &QCheckBox::clicked, this, &TFrm_EDI::cb_XMLClick);
    SpeedButton2 = new QPushButton(QStringLiteral("Markiert alle Datensätze"), p0);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_EDI::SpeedButton2Click);
    SpeedButton3 = new QPushButton(QStringLiteral("Suchen"), p0);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_EDI::SpeedButton3Click);
    // Marking all rows and adding searched ones only make sense with several customers, so
    // cb_XMLClick shows these buttons together with the XML mode.
    SpeedButton2->setVisible(false);
    SpeedButton3->setVisible(false);
    r0->addWidget(SpeedButton1);
    r0->addWidget(cb_XML);
    r0->addWidget(SpeedButton2);
    r0->addWidget(SpeedButton3);
    r0->addStretch();
    l0->addLayout(r0);
    PC1->addWidget(p0);

    // page 1: parameters
    auto* p1 = new QWidget(PC1);
    auto* f1 = new QFormLayout(p1);
    // Yellow read-only fields show the company data that FormActivate loads; they are not inputs,
    // and eingaben() does not read them.
    const auto yellow = [p1] {
        auto* e = new QLineEdit(p1);
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("background: yellow;"));
        return e;
    };
    Ed_Firma = yellow();
    Ed_UstId = yellow();
    Ed_ILN = yellow();
    Ed_StNr = yellow();
    f1->addRow(new QLabel(QStringLiteral("Übergabeparameter"), p1));
    f1->addRow(QStringLiteral("Name"), Ed_Firma);
    f1->addRow(QStringLiteral("UST-ID"), Ed_UstId);
    f1->addRow(QStringLiteral("ILN"), Ed_ILN);
    f1->addRow(QStringLiteral("Steuernummer"), Ed_StNr);
    f1->addRow(new QLabel(QStringLiteral("Die Paramter bitte unter Stammdaten, Parameter anpassen."), p1));
    const auto dateEdit = [p1] {
        auto* d = new QDateEdit(QDate::currentDate(), p1);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    DE_VonDat = dateEdit();
    DE_BisDat = dateEdit();
    DE_RLDAT = dateEdit();
    f1->addRow(QStringLiteral("Von Belegdatum"), DE_VonDat);
    f1->addRow(QStringLiteral("Bis Belegdatum"), DE_BisDat);
    Ed_ExportDir = new QLineEdit(p1);
    f1->addRow(QStringLiteral("Exportverzeichnis für Übergabedatei"), Ed_ExportDir);
    auto* nameRow = new QHBoxLayout;
    Ed_EDIName = new QLineEdit(p1);
    LB_Suffix = new QLabel(p1);
    nameRow->addWidget(Ed_EDIName);
    nameRow->addWidget(LB_Suffix);
    f1->addRow(QStringLiteral("Dateiname Exportdatei"), nameRow);
    Ed_Konverter = new QLineEdit(p1);
    Ed_Konverter->setReadOnly(true);
    f1->addRow(QStringLiteral("Konverter"), Ed_Konverter);
    SE_RLNummer = new QSpinBox(p1);
    // setValue clamps to this range as well: a customer's last number of 1000000 would show as
    // 999999.
    SE_RLNummer->setRange(0, 999999);
    SE_RLNummer->setToolTip(text("Nur bei Wiederholung einer RL notwendig\r\nStandard :  Neue RL-Nr = Letzte RL-Nr + 1"));
    f1->addRow(QStringLiteral("Rechnungslisten-Nr"), SE_RLNummer);
    f1->addRow(QStringLiteral("Rechnungslisten-Datum"), DE_RLDAT);
    Ed_ReliTyp = new QLineEdit(QStringLiteral("393"), p1);
    // The limit also cuts text set by the program, so a longer value in the settings file is
    // reduced to three characters.
    Ed_ReliTyp->setMaxLength(3);
    f1->addRow(QStringLiteral("Rechnungslisten-Typ"), Ed_ReliTyp);
    PC1->addWidget(p1);

    // page 2: documents over their lines
    auto* p2 = new QWidget(PC1);
    auto* l2 = new QVBoxLayout(p2);
    DBG_Belege = new QTableView(p2);
    DBG_Pos = new QTableView(p2);
    for (QTableView* v : {DBG_Belege, DBG_Pos}) {
        v->setAlternatingRowColors(true);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l2->addWidget(v);
    }
    PC1->addWidget(p2);
    auto* p3 = new QWidget(PC1);
    auto* l3 = new QVBoxLayout(p3);
    RE_PROT = pane(p3);
    l3->addWidget(RE_PROT, 3);
    DBG_Summen = new QTableView(p3);
    DBG_Summen->setAlternatingRowColors(true);
    DBG_Summen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l3->addWidget(DBG_Summen, 1);
    PC1->addWidget(p3);
    // The EDI text pane is itself page 4, without a container widget around it.
    RE_EDI = pane(PC1);
    PC1->addWidget(RE_EDI);
    main->addWidget(PC1, 1);
    root->addLayout(main, 1);
}

// Changes the page, the pressed bar button and the enabled tools together. PC1 has no signal
// connected for this, so setting its index elsewhere would leave the buttons out of step.
void TFrm_EDI::showPage(int page)
{
    PC1->setCurrentIndex(page);
    for (int i = 0; i < 5; ++i)
        bar[i]->setChecked(i == page);
    PC1Change();
}

int TFrm_EDI::page() const { return PC1->currentIndex(); }

// Enables tools by page number alone, not by loaded data. Page 2 allows preparing, checking and
// printing; page 3 only printing; page 4 export, printing, closing and mail; pages 0 and 1 none of
// them.
void TFrm_EDI::PC1Change()
{
    const int p = PC1->currentIndex();
    SB_daten->setEnabled(p == 2);
    SB_Check->setEnabled(p == 2);
    SB_Edi->setEnabled(p == 4);
    SB_Drucken->setEnabled(p >= 2);
    SB_Abschluss->setEnabled(p == 4);
    SB_Mail->setEnabled(p == 4);
}

QString TFrm_EDI::iniPath() const { return QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHEDI.INI")); }

// Each text field passes its present content as the default, so a missing key changes nothing.
void TFrm_EDI::restoreSettings()
{
    const IniFile ini(iniPath());
    const QString s = QStringLiteral("Frm_EDI");
    Ed_EDIName->setText(ini.readString(s, QStringLiteral("Ed_EDIName"), Ed_EDIName->text()));
    Ed_ReliTyp->setText(ini.readString(s, QStringLiteral("Ed_ReliTyp"), Ed_ReliTyp->text()));
    const auto date = [&](QDateEdit* d, const char* key) {
        // A missing or unreadable date parses as invalid and leaves the widget at the date it
        // already shows.
        const QDate v = QDate::fromString(ini.readString(s, QLatin1String(key)), QStringLiteral("dd.MM.yyyy"));
        if (v.isValid())
            d->setDate(v);
    };
    date(DE_RLDAT, "DE_RLDAT");
    date(DE_VonDat, "DE_VonDat");
    date(DE_BisDat, "DE_BisDat");
}

// Dates must be written in the format that restoreSettings parses, for example 01.12.2026. In
// another format they would be ignored at the next start.
void TFrm_EDI::storeSettings()
{
    IniFile ini(iniPath());
    const QString s = QStringLiteral("Frm_EDI");
    ini.writeString(s, QStringLiteral("Ed_EDIName"), Ed_EDIName->text());
    ini.writeString(s, QStringLiteral("Ed_ReliTyp"), Ed_ReliTyp->text());
    ini.writeString(s, QStringLiteral("DE_RLDAT"), DE_RLDAT->date().toString(QStringLiteral("dd.MM.yyyy")));
    ini.writeString(s, QStringLiteral("DE_VonDat"), DE_VonDat->date().toString(QStringLiteral("dd.MM.yyyy")));
    ini.writeString(s, QStringLiteral("DE_BisDat"), DE_BisDat->date().toString(QStringLiteral("dd.MM.yyyy")));
    ini.save();
}

bool TFrm_EDI::FormActivate()
{
    if (m_activated)
        return true;
    // Set before the work begins, so the notice, the login and the loading run at most once. Later
    // calls return true straight away.
    m_activated = true;
    try {
        if (m_hooks.notice)
            m_hooks.notice(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        // A false result leaves m_edi and m_run unset. closeEvent takes the missing m_edi as a
        // sign that there is nothing to store or close.
        if (!m_start.Aktivieren(EdiMenuEntry, m_hooks.login))
            return false;
        // Runs before the customer data arrives. The file name of a current customer therefore
        // replaces the stored one, while the two document dates and the list type stay as
        // restored.
        restoreSettings();
        m_edi = std::make_unique<TDMEDI>(m_dm.DB());
        // The run works on the TDMEDI object passed by reference, so m_edi has to be created
        // first.
        m_run = std::make_unique<EdiRun>(*m_edi, m_dm.ProgrammVerzeichnis, m_dm.ExportVerzeichnis, m_dm.LogVerzeichnis);
        m_run->progress = m_hooks.progress;
        // A failure to open the customers gives a hint but does not stop the activation. The
        // customer query may then be inactive, which is why the code below and currentKunde test
        // Active() before using it.
        try {
            m_edi->openKunden();
        } catch (const std::exception&) {
            showInformation(QStringLiteral("Möglicherweise ist kein Rechnungslistenzähler angelegt\r\nBitte den Administrator verständigen"));
        }
        m_kundenModel = std::make_unique<kh::db::DataSetModel>(m_edi->Qy_Kunden());
        m_kundenModel->setColumns({QStringLiteral("KD_NR"), QStringLiteral("NAME")});
        m_kundenModel->setColumnTitle(QStringLiteral("KD_NR"), QStringLiteral("Kd_Nr"));
        m_kundenModel->setColumnTitle(QStringLiteral("NAME"), QStringLiteral("Name"));
        m_kundenModel->setReadOnly(true);
        DBG_Kunden->setModel(m_kundenModel.get());
        // setModel gives the view a new selection model, so the connection has to follow it.
        connect(DBG_Kunden->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
            // Moves the query to the chosen row before the fields are refreshed. Data set rows
            // count from 0 and record numbers from 1, so row 0 becomes record 1.
            if (i.isValid() && m_edi->Qy_Kunden().Active())
                m_edi->Qy_Kunden().setRecNo(m_kundenModel->dataSetRow(i.row()) + 1);
            DS_KundenDataChange();
        });
        m_edi->openFirma();
        const EdiFirma& f = m_edi->firma();
        Ed_UstId->setText(f.ustId);
        Ed_Firma->setText(f.adresse);
        Ed_ILN->setText(f.iln);
        Ed_StNr->setText(f.steuerNummer);
        // The list date starts at today, whatever restoreSettings put there.
        DE_RLDAT->setDate(QDate::currentDate());
        if (m_edi->Qy_Kunden().Active() && !m_edi->Qy_Kunden().IsEmpty())
            DBG_Kunden->selectRow(0);
        // Fills the fields directly, so they do not depend on selectRow having caused a change of
        // the current row.
        DS_KundenDataChange();
        return true;
    } catch (const std::exception& e) {
        reportError(QStringLiteral("EDI-(4) ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Reads the customer at the query's position. On false, out keeps what it held, so callers either
// pass nullptr on to the run or continue with a default EdiKunde. The checks run from missing
// object to closed query to no record, each guarding the next.
bool TFrm_EDI::currentKunde(EdiKunde& out)
{
    if (!m_edi || !m_edi->Qy_Kunden().Active() || m_edi->Qy_Kunden().Eof())
        return false;
    out = readKunde(m_edi->Qy_Kunden());
    return true;
}

// Copies the current customer into the fields that eingaben() reads later. Any file name,
// directory or list number typed by hand is overwritten. Without a customer the old contents
// remain.
void TFrm_EDI::DS_KundenDataChange()
{
    EdiKunde k;
    if (!currentKunde(k))
        return;
    LB_Header->setText(k.header);
    Ed_Konverter->setText(k.typ);
    Ed_EDIName->setText(k.dateiname);
    Ed_ExportDir->setText(k.exportpfad);
    SE_RLNummer->setValue(k.lastRL);
    LB_Suffix->setText(QLatin1Char('.') + k.suffix.trimmed());
    LB_Kunde->setText(QStringLiteral("%1  %2   Letzte RL-Nr %3 vom %4")
                          .arg(k.kdNr)
                          .arg(k.name)
                          .arg(k.lastRL)
                          .arg(k.rlDatum.toString(QStringLiteral("dd.MM.yyyy"))));
    LB_Detail->setText(QStringList{QStringLiteral("Kunden-Nr: ") + QString::number(k.kdNr), k.name,
                                   QStringLiteral("ILN: ") + k.iln, QStringLiteral("Steuernummer: ") + k.stNummer,
                                   QStringLiteral("UST-ID: ") + k.ustId, QStringLiteral("Lieferanten-Nr: ") + k.lfNummer,
                                   QStringLiteral("E-Mail: ") + k.email,
                                   QStringLiteral("RL von %1 bis %2, letzte %3").arg(k.vonRL).arg(k.bisRL).arg(k.lastRL),
                                   QStringLiteral("Exportpfad: ") + k.exportpfad, QStringLiteral("Dateiname: ") + k.dateiname,
                                   QStringLiteral("Konverter: ") + konverterText(k.typ)}
                           .join(QLatin1Char('\n')));
}

// Takes a snapshot of the inputs, so a run does not read the widgets itself. The kunden list is
// filled only in XML mode; in converter mode it stays empty and the handlers pass the single
// customer separately.
EdiEingaben TFrm_EDI::eingaben() const
{
    EdiEingaben e;
    e.xml = cb_XML->isChecked();
    e.vonDatum = DE_VonDat->date();
    e.bisDatum = DE_BisDat->date();
    e.rlDatum = DE_RLDAT->date();
    e.rlNummer = SE_RLNummer->value();
    e.rlTyp = Ed_ReliTyp->text();
    e.dateiname = Ed_EDIName->text();
    e.exportDir = Ed_ExportDir->text();
    // The view has no selection model before FormActivate sets its model. Column 0 is KD_NR
    // because of the setColumns call there; with another first column the customer numbers would
    // be wrong.
    if (e.xml && DBG_Kunden->selectionModel() && m_kundenModel) {
        for (const QModelIndex& i : DBG_Kunden->selectionModel()->selectedRows())
            e.kunden << m_kundenModel->index(i.row(), 0).data(Qt::DisplayRole).toLongLong();
    }
    return e;
}

// Common frame for the step buttons: runs the action, reports an exception and refreshes the panes
// in both cases, so protocol lines written before a failure can still be read.
void TFrm_EDI::runGuarded(const char* tag, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        // The button's tag is put in front only if the message has none. A text starting with
        // "EDI-(" is shown unchanged; "abc" from the prepare button becomes "EDI-(12) abc".
        reportError(msg.startsWith(QStringLiteral("EDI-(")) ? msg : QString::fromLatin1(tag) + msg);
    }
    showPanes();
}

void TFrm_EDI::showPanes()
{
    if (!m_run)
        return;
    // The totals model is created once, on the first refresh that finds MD_KOPFEDI active, and is
    // kept from then on.
    if (!m_summenModel && m_edi->MD_KOPFEDI().Active()) {
        m_summenModel = std::make_unique<kh::db::DataSetModel>(m_edi->MD_KOPFEDI());
        m_summenModel->setReadOnly(true);
        DBG_Summen->setModel(m_summenModel.get());
    }
    RE_PROT->setPlainText(m_run->RE_PROT.join(QLatin1Char('\n')));
    RE_EDI->setPlainText(m_run->RE_EDI.join(QLatin1Char('\n')));
}

// Puts new models over the prepared documents. SB_datenClick has already detached the views and
// dropped the old models. The line model starts empty and is built only when a document row
// becomes current.
void TFrm_EDI::fillBelege()
{
    m_posModel.reset();
    m_belegModel = std::make_unique<kh::db::DataSetModel>(m_edi->Qy_Beleg());
    // Pairs of field name and heading; their order is the column order. Headings are decoded as
    // UTF-8 because of the umlaut in the last one.
    const std::pair<const char*, const char*> cols[] = {
        {"BE_EDIOK", "EDI"}, {"BE_ADRESSNR", "Kd-Nummer"}, {"BE_BELEGART", "Art"}, {"BE_NUMMER", "Beleg-Nr"},
        {"BE_DATUM", "Beleg-Dat"}, {"BE_LIEFDAT", "Lief-Dat"}, {"BE_ILN", "ILN"}, {"BE_NAME1", "Name"},
        {"BE_NETTO", "Netto"}, {"BE_BRUTTO", "Brutto"}, {"BE_L_ILN", "WE-ILN"}, {"BE_L_NAME1", "Warenempfänger"}};
    QStringList names;
    for (const auto& c : cols)
        names << QLatin1String(c.first);
    m_belegModel->setColumns(names);
    for (const auto& c : cols)
        m_belegModel->setColumnTitle(QLatin1String(c.first), QString::fromUtf8(c.second));
    m_belegModel->setReadOnly(true);
    DBG_Belege->setModel(m_belegModel.get());
    // Has to be connected again on each call, since setModel creates a new selection model for the
    // view.
    connect(DBG_Belege->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (!i.isValid())
            return;
        // Dataset rows start at 0 and record numbers at 1. Positioning the query also decides
        // which document readBeleg below and the XML button use.
        m_edi->Qy_Beleg().setRecNo(m_belegModel->dataSetRow(i.row()) + 1);
        // The view is detached and its model dropped before openBelegpos loads other lines into
        // the same query. Otherwise the table could still be reading through a model whose data is
        // being replaced.
        DBG_Pos->setModel(nullptr);
        m_posModel.reset();
        m_edi->openBelegpos(readBeleg(m_edi->Qy_Beleg()));
        m_posModel = std::make_unique<kh::db::DataSetModel>(m_edi->Qy_Belegpos());
        m_posModel->setColumns({QStringLiteral("BP_POSART"), QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("BP_BEZEICHNUNG"),
                                QStringLiteral("BP_KART_ANZAHL"), QStringLiteral("BP_ST_KG"), QStringLiteral("BP_MENGE"),
                                QStringLiteral("BP_EINZELPREIS"), QStringLiteral("BP_RABATT"), QStringLiteral("BP_WARENWERT"),
                                QStringLiteral("BP_NETTO"), QStringLiteral("BP_STSATZ")});
        m_posModel->setReadOnly(true);
        DBG_Pos->setModel(m_posModel.get());
    });
}

// Prepares the documents for the current inputs. If the run returns false or throws, both tables
// stay empty, so documents of an earlier run are not shown as the result of this one.
void TFrm_EDI::SB_datenClick()
{
    runGuarded("EDI-(12) ", [this] {
        EdiKunde k;
        const bool has = currentKunde(k);
        // The views let go of their models before these are destroyed, and both happen before
        // Aufbereiten works on the data again.
        DBG_Belege->setModel(nullptr);
        DBG_Pos->setModel(nullptr);
        m_posModel.reset();
        m_belegModel.reset();
        // In converter mode the customer comes through the pointer; nullptr tells the run that
        // there is no current one.
        if (m_run->Aufbereiten(has ? &k : nullptr, eingaben()))
            fillBelege();
    });
}

// Moves to the protocol page only if Pruefen does not throw. The protocol text itself is filled in
// afterwards by showPanes, called from runGuarded.
void TFrm_EDI::SB_CheckClick()
{
    runGuarded("EDI-(14) ", [this] {
        m_run->Pruefen();
        showPage(3);
    });
}

void TFrm_EDI::SB_EdiClick()
{
    runGuarded("EDI-(16) ", [this] {
        EdiKunde k;
        const bool has = currentKunde(k);
        // On success the protocol page comes up. If the export is refused, the page stays on the
        // export, where the button is still enabled.
        if (m_run->Exportieren(has ? &k : nullptr, eingaben()))
            showPage(3);
    });
}

// What gets printed depends on the page: the document list on page 2, the protocol on page 3, the
// EDI text on page 4. Elsewhere, or without the matching hook, nothing happens.
void TFrm_EDI::SB_DruckenClick()
{
    runGuarded("EDI-(18) ", [this] {
        const int p = page();
        if (p == 2 && m_hooks.listDruck && m_edi && m_edi->Qy_Beleg().Active()) {
            // The report values come from the run's parameters, not from the input fields, so
            // edits made in the fields afterwards do not appear on the printout.
            const EdiRunParams& r = m_edi->params;
            // An invalid date turns into an empty text.
            const auto d = [](const QDate& x) { return x.toString(QStringLiteral("dd.MM.yyyy")); };
            m_hooks.listDruck(m_edi->Qy_Beleg(), QStringLiteral("EDI_*.*"), QStringLiteral("EDI"),
                              {{QStringLiteral("VonDatum"), d(r.vonDatum)}, {QStringLiteral("BisDatum"), d(r.bisDatum)},
                               {QStringLiteral("RLNummer"), QString::number(r.neueRL)},
                               {QStringLiteral("RLDatum"), d(r.rlDatum)}, {QStringLiteral("RLTyp"), r.rlTyp},
                               {QStringLiteral("ILNRES"), r.ilnRES}, {QStringLiteral("ILNREE"), r.ilnREE},
                               {QStringLiteral("Dateiname"), r.exportDateiname}});
        } else if (p == 3 && m_hooks.textDruck) {
            m_hooks.textDruck(QStringLiteral("Protokoll"), m_run->RE_PROT);
        } else if (p == 4 && m_hooks.textDruck) {
            m_hooks.textDruck(QStringLiteral("EDI-Protokoll"), m_run->RE_EDI);
        }
    });
}

// If Abschliessen throws, the lines after it are skipped and the document lists stay on screen.
// Otherwise the lists are emptied and the fields are filled again from the customer record.
void TFrm_EDI::SB_AbschlussClick()
{
    runGuarded("EDI-(20) ", [this] {
        m_run->Abschliessen();
        DBG_Belege->setModel(nullptr);
        DBG_Pos->setModel(nullptr);
        m_posModel.reset();
        m_belegModel.reset();
        DS_KundenDataChange();
    });
}

void TFrm_EDI::SB_MailClick()
{
    runGuarded("EDI-(30) ", [this] {
        EdiKunde k;
        currentKunde(k);
        // The directory is taken from the field, so a path changed by hand counts rather than the
        // one in the customer record. Without a mail hook the mail is not even put together.
        if (m_hooks.mail)
            m_hooks.mail(m_run->Mail(k, Ed_ExportDir->text()));
    });
}

// The hint in XML mode is only information; the parameters can still be edited. A customer number
// of 0 counts as no customer.
void TFrm_EDI::SpeedButton1Click()
{
    if (cb_XML->isChecked())
        showInformation(QStringLiteral("Wenn Sie XML-Export aktiviert haben\r\nspielen die Parameter des Rechnunsgempfängers keine Rolle"));
    EdiKunde k;
    if (!currentKunde(k) || k.kdNr == 0 || !m_hooks.parameter)
        return;
    m_hooks.parameter(k.kdNr, k.name);
    // Reopening the query fetches what the parameter dialog may have changed, but loses the
    // position. Locate finds the customer again, and currentModelRow translates the record into
    // the row the view has to select.
    m_edi->Qy_Kunden().Close();
    m_edi->Qy_Kunden().Open();
    m_edi->Qy_Kunden().Locate(QStringLiteral("KD_NR"), k.kdNr);
    DBG_Kunden->selectRow(m_kundenModel->currentModelRow());
    DS_KundenDataChange();
}

void TFrm_EDI::SpeedButton2Click() { DBG_Kunden->selectAll(); }

// Adds a searched customer to the XML selection. A result of 0 means that nothing was chosen, and
// a number not in the list is ignored.
void TFrm_EDI::SpeedButton3Click()
{
    if (!m_hooks.sucheKunde)
        return;
    const qint64 nr = m_hooks.sucheKunde();
    if (nr != 0 && m_edi->Qy_Kunden().Locate(QStringLiteral("KD_NR"), nr)) {
        const int row = m_kundenModel->currentModelRow();
        // Select without a clear flag keeps the rows already marked. It does not change the
        // current row, so the row handler is not triggered and the fields are refreshed by the
        // direct call below.
        DBG_Kunden->selectionModel()->select(m_kundenModel->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        DS_KundenDataChange();
    }
}

// Multiple selection is what lets eingaben() return several customers. The slot hangs on clicked,
// so it reacts to the user, not to setChecked from code.
void TFrm_EDI::cb_XMLClick()
{
    const bool on = cb_XML->isChecked();
    DBG_Kunden->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    SpeedButton2->setVisible(on);
    SpeedButton3->setVisible(on);
    bt_xml->setVisible(on);
}

void TFrm_EDI::closeEvent(QCloseEvent* event)
{
    // A window can receive more than one close event; m_closed limits storing and closing to the
    // first. An activation that never created m_edi skips the block.
    if (!m_closed && m_activated && m_edi) {
        m_closed = true;
        try {
            storeSettings();
            // Data sets are closed before the database they read from.
            m_edi->closeAll();
            m_edi->Qy_Kunden().Close();
            m_dm.CloseDatenbank();
        } catch (const std::exception& e) {
            reportError(QStringLiteral("EDI-(8) ") + QString::fromUtf8(e.what()));
        }
    }
    // Reached after an error as well, so a failure while storing settings does not keep the window
    // open.
    QDialog::closeEvent(event);
}

// The caller owns the window. Neither this function nor the constructor calls FormActivate, so the
// caller still has to do that.
std::unique_ptr<TFrm_EDI> createEdiWindow(TDM_DB& dm, const QStringList& arguments, EdiWindowHooks hooks)
{
    return std::make_unique<TFrm_EDI>(dm, arguments, std::move(hooks));
}

// Connects the window to the real dialogs. The parameter hook keeps a reference to dm, so dm must
// outlive the hooks and each copy of them.
EdiWindowHooks programHooks(TDM_DB& dm)
{
    EdiWindowHooks h;
    h.notice = [](const QString& t) { kh::ShowHinweis(t); };
    h.mail = [](const EdiMail& m) { kh::MailVersenden(m.subject, m.directory, m.recipient, m.attachment, m.body, m.mask); };
    h.textDruck = [](const QString& title, const QStringList& lines) { printPane(title, lines); };
    h.listDruck = [](kh::db::DataSet& belege, const QString& mask, const QString& caption, const QVariantMap& values) {
        if (DMGLOBAL) {
            // The two lists run in parallel: the name at one index belongs to the text at the same
            // index.
            QVariantList names, texts;
            for (auto it = values.begin(); it != values.end(); ++it) {
                names << it.key();
                texts << it.value();
            }
            DMGLOBAL->SetSQLWerte(names, texts);
        }
        // The source is a local object around the documents and is valid only while the print
        // dialog call runs. Without DMGLOBAL the dialog gets no values data set.
        kh::report::DataSetSource daten(belege);
        kh::ZeigeDruckDialog(&daten, DMGLOBAL ? &DMGLOBAL->Qy_Werte : nullptr, mask, caption);
    };
    h.parameter = [&dm](qint64 nr, const QString& name) { ZeigeEDIParameter(dm.DB(), nr, name, dm.ExportVerzeichnis); };
    h.sucheKunde = [] {
        QVariant v;
        kh::PG_SucheKunden(v);
        // A cancelled search leaves the variant invalid and yields 0, which SpeedButton3Click
        // treats as no choice.
        return v.isValid() ? v.toLongLong() : 0;
    };
    h.info = [] {
        Tfrm_info info;
        info.exec();
    };
    // The progress window with its cancel button, one run at a time.
    struct Lauf
    {
        std::unique_ptr<kh::AbbruchLauf> window;
        int count = 0, done = 0;
    };
    // The three progress hooks share this state. Copies of the hooks, such as the one FormActivate
    // gives to m_run, point to the same window and counters.
    auto lauf = std::make_shared<Lauf>();
    h.progress.start = [lauf](const QString& caption, int count) {
        lauf->window = std::make_unique<kh::AbbruchLauf>(caption, QString());
        // At least 1, because step divides by this count; a run with 0 items would otherwise
        // divide by zero.
        lauf->count = std::max(count, 1);
        lauf->done = 0;
    };
    h.progress.step = [lauf](const QString& t) {
        // A step before start or after finish has no window and returns false.
        if (!lauf->window)
            return false;
        lauf->window->Text(t);
        // a full bar starts again at 0
        lauf->done = (lauf->done + 1) % (lauf->count + 1);
        // With a count of 4 the steps give 25, 50, 75 and 100, and a fifth gives 0 because 5
        // modulo 5 is 0. The division is integral, so a count of 3 gives 33, 66 and 100.
        return lauf->window->Schritt(100 * lauf->done / lauf->count);
    };
    // Destroys the window but keeps the shared state, so the next start can use it again.
    h.progress.finish = [lauf] { lauf->window.reset(); };
    return h;
}

} // namespace kh::khedi
