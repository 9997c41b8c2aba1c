#include "office/khfax/ui/TFrm_Fax.h"

#include "office/common/start/OfficeStart.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/report/TextMetrics.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/EnterMovesFocus.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/PathEdit.h"
#include "core/ui/UiServices.h"
#include "documentflow/PrinterAccess.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kh::khfax {

namespace {

// A list entry shows the recipient's line and keeps the recipient whole: the
// line cuts a value to its column, the fax takes the value as it is.
void addRecipient(QListWidget* list, const Empfaenger_Rec& rec)
{
    auto* item = new QListWidgetItem(entryLine(rec), list);
    item->setData(Qt::UserRole, QStringList{rec.Name, rec.Land, rec.Vorwahl, rec.Nummer});
}

Empfaenger_Rec recipientOf(const QListWidgetItem& item)
{
    const QStringList v = item.data(Qt::UserRole).toStringList();
    if (v.size() != 4)
        return readEntry(item.text());
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

Tfrm_neu::Tfrm_neu(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Neuen Empfänger"));
    auto* form = new QFormLayout(this);
    Ed_Name = new QLineEdit(this);
    Ed_Land = new QLineEdit(this);
    Ed_Vorwahl = new QLineEdit(this);
    Ed_Nummer = new QLineEdit(this);
    form->addRow(QStringLiteral("Empfängername"), Ed_Name);
    form->addRow(QStringLiteral("Ländercode"), Ed_Land);
    form->addRow(QStringLiteral("Vorwahlnummer"), Ed_Vorwahl);
    form->addRow(QStringLiteral("Fax-Nummer"), Ed_Nummer);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

Empfaenger_Rec Tfrm_neu::empfaenger() const
{
    return {Ed_Name->text(), Ed_Land->text(), Ed_Vorwahl->text(), Ed_Nummer->text()};
}

TFrm_Fax::TFrm_Fax(TDM_DB& dm, QStringList arguments, FaxWindowHooks hooks, std::shared_ptr<FaxCommand> command,
                   QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments)),
      m_command(std::move(command))
{
    setObjectName(QStringLiteral("Frm_Fax"));
    setWindowTitle(QStringLiteral("Fax-Modul"));
    build();
    kh::runTagged(QStringLiteral("Fax-(1) "), [&] {
        if (!m_start.Erstellen())
            return;
        m_dm.DatenVerzeichnisSetzen();
        setWindowTitle(QStringLiteral("Fax-Modul") + m_start.mandantName());
        kh::PrinterBoxFuellen(CB_FritzFax);
        m_created = true;
    });
}

TFrm_Fax::~TFrm_Fax()
{
    FormClose();
}

std::unique_ptr<TFrm_Fax> createFaxWindow(TDM_DB& dm, const QStringList& arguments, FaxWindowHooks hooks,
                                          std::shared_ptr<FaxCommand> command)
{
    return std::make_unique<TFrm_Fax>(dm, arguments, std::move(hooks), std::move(command));
}

void TFrm_Fax::build()
{
    QToolBar* bar = addToolBar(QStringLiteral("Werkzeuge"));
    BB_Senden = new QPushButton(QStringLiteral("Faxe jetzt versenden"), bar);
    bar->addWidget(BB_Senden);
    auto* close = new QPushButton(QStringLiteral("Schließen"), bar);
    bar->addWidget(close);
    connect(BB_Senden, &QPushButton::clicked, this, &TFrm_Fax::FaxeVersenden);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    PC = new QTabWidget(this);
    setCentralWidget(PC);

    // Send options.
    auto* options = new QWidget(PC);
    auto* og = new QGridLayout(options);
    Ed_Subject = new QLineEdit(QStringLiteral("Testfax"), options);
    CB_FAXTYP = new QComboBox(options);
    CB_FAXTYP->addItems({QStringLiteral("Modem"), QStringLiteral("FritzFax"), QStringLiteral("WinFax")});
    og->addWidget(new QLabel(QStringLiteral("Betreff"), options), 0, 0);
    og->addWidget(Ed_Subject, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Faxtyp"), options), 1, 0);
    og->addWidget(CB_FAXTYP, 1, 1);
    PC_Optionen = new QTabWidget(options);
    auto* modem = new QWidget(PC_Optionen);
    auto* ml = new QHBoxLayout(modem);
    CB_COM = new QComboBox(modem);
    CB_COM->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    auto* comCheck = new QPushButton(QStringLiteral("COM-Port Check"), modem);
    ml->addWidget(CB_COM);
    ml->addWidget(comCheck);
    connect(comCheck, &QPushButton::clicked, this, &TFrm_Fax::ComPortCheck);
    auto* fritz = new QWidget(PC_Optionen);
    auto* fl = new QHBoxLayout(fritz);
    CB_FritzFax = new QComboBox(fritz);
    auto* driverCheck = new QPushButton(QStringLiteral("Check Treiber"), fritz);
    fl->addWidget(CB_FritzFax);
    fl->addWidget(driverCheck);
    connect(driverCheck, &QPushButton::clicked, this, &TFrm_Fax::CheckTreiber);
    auto* winfax = new QWidget(PC_Optionen);
    auto* wl = new QGridLayout(winfax);
    auto* wfCheck = new QPushButton(QStringLiteral("Check WINFAX"), winfax);
    connect(wfCheck, &QPushButton::clicked, this, &TFrm_Fax::CheckWinFax);
    CB_Sendezeit = new QCheckBox(QStringLiteral("Sendezeit "), winfax);
    ed_date = new QLineEdit(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), winfax);
    Ed_Time = new QLineEdit(winfax);
    Ed_Time->setInputMask(QStringLiteral("99:99:99"));
    Ed_Time->setText(QStringLiteral("22:00:00"));
    cb_Ausgang = new QCheckBox(QStringLiteral("In den Ausgangsordner von WINFAX"), winfax);
    Cb_Loeschen = new QCheckBox(QStringLiteral("Löschen nach Senden"), winfax);
    Ed_Prefix = new QLineEdit(winfax);
    CB_Spitzen = new QCheckBox(QStringLiteral("außerhalb Spitzenbelastung senden ( Option WINFax )"), winfax);
    wl->addWidget(wfCheck, 0, 0);
    wl->addWidget(CB_Sendezeit, 1, 0);
    wl->addWidget(ed_date, 1, 1);
    wl->addWidget(Ed_Time, 1, 2);
    wl->addWidget(cb_Ausgang, 2, 0, 1, 3);
    wl->addWidget(Cb_Loeschen, 3, 0, 1, 3);
    wl->addWidget(new QLabel(QStringLiteral("Prefix"), winfax), 4, 0);
    wl->addWidget(Ed_Prefix, 4, 1);
    wl->addWidget(CB_Spitzen, 5, 0, 1, 3);
    PC_Optionen->addTab(modem, QStringLiteral("Modem-Optionen"));
    PC_Optionen->addTab(fritz, QStringLiteral("Fritzfax-Optinen"));
    PC_Optionen->addTab(winfax, QStringLiteral("Winfax-Optionen"));
    connect(CB_FAXTYP, &QComboBox::currentIndexChanged, PC_Optionen, &QTabWidget::setCurrentIndex);
    og->addWidget(PC_Optionen, 2, 0, 1, 2);
    Memo = new QPlainTextEdit(QStringLiteral("Protokoll"), options);
    Memo->setObjectName(QStringLiteral("Memo"));
    og->addWidget(Memo, 3, 0, 1, 2);
    PC->addTab(options, QStringLiteral("Sendeoptionen"));

    // Documents.
    auto* docs = new QWidget(PC);
    auto* dl = new QGridLayout(docs);
    for (int n = 0; n < 10; ++n) {
        CB[n] = new QCheckBox(QString::number(n + 1), docs);
        FileEditDOKU[n] = new kh::FileNameEdit(docs);
        auto* open = new QPushButton(QString::number(n + 1) + QLatin1Char('.'), docs);
        connect(open, &QPushButton::clicked, this, [this, n] { DokumentOeffnen(n); });
        dl->addWidget(CB[n], n, 0);
        dl->addWidget(FileEditDOKU[n], n, 1);
        dl->addWidget(open, n, 2);
    }
    PC->addTab(docs, QStringLiteral("Dokumente"));

    // Recipients.
    auto* rec = new QWidget(PC);
    auto* rl = new QVBoxLayout(rec);
    auto* buttons = new QHBoxLayout();
    const QList<QPair<QString, void (TFrm_Fax::*)()>> actions = {
        {QStringLiteral("Empfänger hinzufügen"), &TFrm_Fax::EmpfaengerHinzufuegen},
        {QStringLiteral("Empfänger löschen"), &TFrm_Fax::EmpfaengerLoeschen},
        {QStringLiteral("Empfängerliste erstellen"), &TFrm_Fax::EmpfaengerlisteErstellen},
        {QStringLiteral("Empfängerliste löschen"), &TFrm_Fax::ListenLoeschen}};
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.first, rec);
        connect(b, &QPushButton::clicked, this, a.second);
        buttons->addWidget(b);
    }
    rl->addLayout(buttons);
    LB_Titel = new QLabel(QStringLiteral("Empfängerliste für Preisliste 1"), rec);
    rl->addWidget(LB_Titel);
    PC_Listen = new QTabWidget(rec);
    for (int n = 0; n < 10; ++n) {
        LB[n] = new QListWidget(PC_Listen);
        LB[n]->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
        PC_Listen->addTab(LB[n], QString::number(n + 1));
    }
    connect(PC_Listen, &QTabWidget::currentChanged, this,
            [this](int n) { LB_Titel->setText(QStringLiteral("Empfängerliste für Liste ") + QString::number(n + 1)); });
    rl->addWidget(PC_Listen);
    PC->addTab(rec, QStringLiteral("Empfänger"));

    // Customers.
    auto* cust = new QWidget(PC);
    auto* cl = new QVBoxLayout(cust);
    DBG_Kunden = new QTableWidget(0, 8, cust);
    DBG_Kunden->setHorizontalHeaderLabels({QStringLiteral("FaxOK"), QStringLiteral("PL"), QStringLiteral("Name"),
                                           QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Land"),
                                           QStringLiteral("Vorwahl"), QStringLiteral("Faxnummer")});
    cl->addWidget(DBG_Kunden);
    auto* toList = new QPushButton(QStringLiteral("Kunden an Empfängerliste "), cust);
    connect(toList, &QPushButton::clicked, this, &TFrm_Fax::KundeAnListe);
    cl->addWidget(toList);
    connect(DBG_Kunden, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || !m_dmfax || item->row() >= m_customers.size())
            return;
        const QString column = DBG_Kunden->horizontalHeaderItem(item->column())->text();
        const QVariant value = column == u"FaxOK" ? QVariant(item->checkState() == Qt::Checked) : QVariant(item->text());
        kh::runTagged(QStringLiteral("Fax-(5) "), [&] { m_dmfax->aendern(m_customers[item->row()].nummer, column, value); });
    });
    PC->addTab(cust, QStringLiteral("Kunden"));
    connect(PC, &QTabWidget::currentChanged, this, [this](int page) { BB_Senden->setEnabled(page == 0); });
    resize(820, 600);
    kh::CentreOnScreen(this);
    kh::installEnterMovesFocus(this);
    // The application's hints in the status bar while the window is open.
    kh::ApplicationHint::instance()->setHandler(this, [this] { statusBar()->showMessage(kh::ApplicationHint::instance()->Hint()); });
}

bool TFrm_Fax::FormActivate()
{
    if (m_activated)
        return true;
    m_activated = true;
    if (!kh::office::openTenantDatabase(m_dm))
        return false;
    return kh::runTagged(QStringLiteral("Fax-(2) "), [&] {
        m_dmfax = std::make_unique<TDMFAX>(m_dm.DB());
        const kh::IniFile ini(m_dm.IniDatei);
        m_winfax = std::make_unique<TWinFAX>(FaxSettings::from(ini, m_dm.ExportVerzeichnis), m_command);
        // The file dialogs start in the tenant directory.
        for (kh::FileNameEdit* e : FileEditDOKU) {
            e->setPlaceholderText(m_dm.MandantVerzeichnis);
            e->initialDirectory = m_dm.MandantVerzeichnis;
        }
        fillCustomers();
    });
}

void TFrm_Fax::fillCustomers()
{
    m_customers = m_dmfax->kunden();
    m_filling = true;
    DBG_Kunden->setRowCount(int(m_customers.size()));
    for (int r = 0; r < m_customers.size(); ++r) {
        const FaxCustomer& c = m_customers[r];
        auto* ok = new QTableWidgetItem();
        ok->setFlags((ok->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        ok->setCheckState(c.faxVersand ? Qt::Checked : Qt::Unchecked);
        DBG_Kunden->setItem(r, 0, ok);
        const QStringList fixed = {QString::number(c.preisliste), c.name, c.plz, c.ort};
        for (int i = 0; i < fixed.size(); ++i) {
            auto* item = new QTableWidgetItem(fixed[i]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            DBG_Kunden->setItem(r, 1 + i, item);
        }
        DBG_Kunden->setItem(r, 5, new QTableWidgetItem(c.land));
        DBG_Kunden->setItem(r, 6, new QTableWidgetItem(c.vorwahl));
        DBG_Kunden->setItem(r, 7, new QTableWidgetItem(c.fax));
    }
    m_filling = false;
}

void TFrm_Fax::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("Fax-(4) "), [&] {
        m_dmfax.reset();
        if (m_activated)
            kh::office::closeTenantDatabase(m_dm);
    });
}

void TFrm_Fax::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TFrm_Fax::log(const QString& line)
{
    if (!line.isEmpty())
        Memo->appendPlainText(line);
}

void TFrm_Fax::EmpfaengerlisteErstellen()
{
    if (!m_dmfax)
        return;
    kh::runTagged(QStringLiteral("Fax-(12) "), [&] {
        if (kh::askYesNo(QStringLiteral("Listen vorher löschen ?")))
            ListenLoeschen();
        for (int n = 1; n <= 10; ++n) {
            PC_Listen->setCurrentIndex(n - 1);
            statusBar()->showMessage(QStringLiteral("Empfänger für Preisliste ") + QString::number(n) + QStringLiteral("werden erzeugt!"));
            for (const Empfaenger_Rec& rec : m_dmfax->empfaengerFuerListe(n))
                addRecipient(LB[n - 1], rec);
        }
        PC_Listen->setCurrentIndex(0);
    });
}

void TFrm_Fax::KundeAnListe()
{
    const int row = DBG_Kunden->currentRow();
    if (row < 0 || row >= m_customers.size())
        return;
    const FaxCustomer& c = m_customers[row];
    if (c.name.trimmed().isEmpty() || c.fax.trimmed().isEmpty()) {
        kh::showInformation(QStringLiteral("ungültiger Eintrag !"));
        return;
    }
    const int n = PC_Listen->currentIndex() + 1;
    if (kh::askYesNo(QStringLiteral("Möchten Sie den Kunden ") + c.name + QStringLiteral("\r\nan die Preisliste ")
                     + QString::number(n) + QStringLiteral(" anhängen ?")))
        addRecipient(LB[n - 1], {c.name, c.land, c.vorwahl, c.fax});
}

void TFrm_Fax::EmpfaengerHinzufuegen()
{
    Empfaenger_Rec rec;
    if (!m_hooks.neuerEmpfaenger || !m_hooks.neuerEmpfaenger(rec))
        return;
    if (!complete(rec)) {
        kh::showInformation(QStringLiteral("ungültiger Eintrag !"));
        return;
    }
    addRecipient(LB[PC_Listen->currentIndex()], rec);
}

void TFrm_Fax::EmpfaengerLoeschen()
{
    QListWidget* list = LB[PC_Listen->currentIndex()];
    // Without a selected entry there is nothing to remove.
    const int row = list->currentRow();
    if (row < 0 || list->selectedItems().isEmpty())
        return;
    delete list->takeItem(row);
}

void TFrm_Fax::ListenLoeschen()
{
    for (QListWidget* list : LB)
        list->clear();
}

void TFrm_Fax::FaxeVersenden()
{
    if (!m_winfax || !kh::askYesNo(QStringLiteral("Faxe jetzt versenden ?")))
        return;
    FaxRunOptions o;
    o.route = FaxRoute(CB_FAXTYP->currentIndex());
    o.subject = Ed_Subject->text();
    o.prefix = Ed_Prefix->text();
    o.hold = cb_Ausgang->isChecked();
    o.offPeak = CB_Spitzen->isChecked();
    o.deleteAfter = Cb_Loeschen->isChecked();
    o.sendTime = CB_Sendezeit->isChecked();
    o.date = ed_date->text();
    o.time = Ed_Time->text();
    QList<FaxList> lists;
    for (int n = 0; n < 10; ++n) {
        FaxList l;
        l.chosen = CB[n]->isChecked();
        l.document = FileEditDOKU[n]->text().trimmed();
        for (int i = 0; i < LB[n]->count(); ++i)
            l.entries << recipientOf(*LB[n]->item(i));
        lists << l;
    }
    if (o.route == FaxRoute::FritzFax && m_dmfax) {
        m_dmfax->FritzSubject = o.subject;
        m_dmfax->FritzPrinter = CB_FritzFax->currentText();
        m_dmfax->FritzKey = QStringLiteral("\\Software\\VB and VBA Program Settings\\FRITZ!fax\\Print");
    }
    runFaxLists(*m_winfax, o, lists, [this](const QString& line) { log(line); });
}

void TFrm_Fax::CheckWinFax()
{
    if (!m_winfax)
        return;
    if (m_winfax->CheckWinFax())
        log(m_winfax->Status);
    else
        kh::showInformation(m_winfax->Status);
}

void TFrm_Fax::ComPortCheck()
{
    const QString device = m_hooks.comDevice ? m_hooks.comDevice(CB_COM->currentIndex() + 1)
                                             : QStringLiteral("/dev/ttyS%1").arg(CB_COM->currentIndex());
    QFile port(device);
    // Only an existing device: opening for writing would otherwise make a file of that name.
    const bool ok = port.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly);
    port.close();
    kh::showInformation(ok ? QStringLiteral("COM-Port konnte geöffnet werden") : QStringLiteral("COM-Port Fehler"));
}

void TFrm_Fax::CheckTreiber()
{
    kh::runTagged(QStringLiteral("Fax-(6) "), [&] {
        Memo->appendPlainText(QStringLiteral(" Das ist ein Testdruck"));
        // One page: the whole log inside the paper inset by 200 printer
        // units (at 600 dpi) on each side.
        constexpr double inset = 200.0 / 600.0 * 25.4;
        kh::report::ReportDocument doc;
        kh::report::RenderedPage page;
        kh::report::PageElement text;
        kh::report::TextMetrics metrics;
        text.kind = kh::report::PageElement::Kind::Text;
        text.lines = Memo->toPlainText().split(QLatin1Char('\n'));
        text.lineHeight = metrics.lineHeight(text.font);
        text.ascent = metrics.ascent(text.font);
        text.rect = QRectF(inset, inset, doc.page.width - 2 * inset, doc.page.height - 2 * inset);
        page.elements << text;
        doc.pages << page;
        kh::DruckJob job;
        job.printer = CB_FritzFax->currentText();
        kh::printerAccess().print(doc, job);
    });
}

void TFrm_Fax::DokumentOeffnen(int n)
{
    const QString file = FileEditDOKU[n]->text().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        kh::showInformation(QStringLiteral("Dokument nicht vorhanden !"));
        return;
    }
    if (m_hooks.dokumentOeffnen)
        m_hooks.dokumentOeffnen(file);
}

FaxWindowHooks programHooks()
{
    FaxWindowHooks h;
    h.neuerEmpfaenger = [](Empfaenger_Rec& rec) {
        Tfrm_neu dialog(kh::applicationMainWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        rec = dialog.empfaenger();
        return true;
    };
    h.dokumentOeffnen = [](const QString& file) { kh::OpenDokument(file); };
    return h;
}

} // namespace kh::khfax
