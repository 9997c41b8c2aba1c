/*
 * Shows the state of the installation on tabbed pages: program version, directories of the tenant,
 * hardware, server, database lists and the files of the user. The constructor builds the pages and
 * creates the queries without opening them; the first activation runs fuellen, which writes the
 * fields and opens the queries, and FormClose closes them. Felder links layout and filling:
 * neuesFeld enters each field under its label and setze finds it by the same label, so the
 * spelling must agree in both places. The refresh button runs the queries of the page in front
 * again, which it recognises by its caption.
 */
#include "core/ui/TFrm_System.h"

#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/app/SystemInformation.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/ProgramEnvironment.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kh {

namespace {

// The pages from "ADS-Remote-Info" on show lists that can be read again.
constexpr int ErsteListenSeite = 3;

// The order is fixed by the numbers Versionsinfo takes: entry 0, "Firmenname", shows number 1 and
// entry 9, "Kommentar", number 10. The loops over this table run to 10, so a change in length has
// to be made there too.
const char* const VersionsLabels[] = {"Firmenname",    "Dateibeschreibung", "Versionsnummer",     "interner Name",
                                      "Copyright",     "Handelsmarke",      "Original Dateiname", "Produktname",
                                      "Produktversion", "Kommentar"};

// Creates a named query without opening it. The name matters, since listenGrid derives the object
// name of its grid from it.
std::unique_ptr<kh::db::Query> abfrage(kh::db::Connection& db, const char* name, const char* sql)
{
    auto q = std::make_unique<kh::db::Query>(db, QString::fromLatin1(sql));
    q->setName(QString::fromLatin1(name));
    return q;
}

// One column of a list: the field name in the database and the title above it. The title is read
// as UTF-8 and may hold umlauts; the field name is read as Latin-1.
struct Spalte
{
    const char* feld;
    const char* titel;
};

// Builds a read-only grid on a query. The order of spalten is the order in which the fields are
// handed to the model as its columns.
DBGrid* listenGrid(QWidget* parent, kh::db::Query& q, std::initializer_list<Spalte> spalten)
{
    auto* grid = new DBGrid(parent);
    // A copy, because replace changes the string in place: "Qy_Locking" becomes "GR_Locking" while
    // the query keeps its name.
    QString name = q.name();
    grid->setObjectName(name.replace(QStringLiteral("Qy_"), QStringLiteral("GR_")));
    // The grid is the parent of the model, so the model is deleted together with it.
    auto* model = new kh::db::DataSetModel(q, grid);
    model->setReadOnly(true);
    QStringList felder;
    for (const Spalte& s : spalten) {
        felder << QString::fromLatin1(s.feld);
        model->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
    }
    model->setColumns(felder);
    grid->setModel(model);
    return grid;
}

// Offers moving and refreshing but no editing buttons, in keeping with the read-only models of the
// lists.
DBNavigator* navigator(QWidget* parent, kh::db::Query& q, DBGrid* grid)
{
    auto* nav = new DBNavigator(parent, DBNavigator::Moving | DBNavigator::Refresh);
    nav->setDataSet(&q);
    nav->keepGridOnCursor(grid);
    return nav;
}

// Returns the first IPv4 address that is not a loopback address, or an empty string if there is
// none. On a computer with several network adapters the order in which Qt lists the addresses
// decides.
QString ipAdresse()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return QString();
}

// Closes first, so that opening runs the statement again and fetches the present rows.
void neuOeffnen(kh::db::Query& q)
{
    q.Close();
    q.Open();
}

} // namespace

TFrm_System::TFrm_System(TDM_DB& dm, TDMREORG& reorg, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
    , m_reorg(reorg)
{
    setObjectName(QStringLiteral("Frm_System"));
    setWindowTitle(QStringLiteral("System"));
    // Set in the constructor because FormShow scales these two values when the window is shown.
    // The base constructor has already sized the window with its own defaults, hence the resize
    // below.
    DesignHeight = 620;
    DesignWidth = 772;
    resize(DesignWidth, DesignHeight);

    kh::db::Connection& db = dm.DB();
    // The queries stay closed until fuellen opens them, so building the pages reads no rows.
    Qy_DBSystem = abfrage(db, "Qy_DBSystem", "execute PROCEDURE sp_mgGetUsageInfo()");
    Qy_DBUser = abfrage(db, "Qy_DBUser", "EXECUTE PROCEDURE sp_mgGetConnectedUsers()");
    Qy_Protokoll = abfrage(db, "Qy_Protokoll", "SELECT * FROM PROTOKOLL ORDER BY PR_DATUM DESC");
    Qy_Benutzer = abfrage(db, "Qy_Benutzer", "SELECT * FROM USERTABLE ORDER BY US_BEDNAME");
    Qy_Locking = abfrage(db, "Qy_Locking", "SELECT * FROM LOCKING ORDER BY DATUM");

    auto* layout = new QVBoxLayout(Client);
    auto* oben = new QGroupBox(Client);
    auto* obenLayout = new QHBoxLayout(oben);
    auto* links = new QFormLayout;
    auto* rechts = new QFormLayout;
    for (int i = 0; i < 10; ++i)
        neuesFeld(i < 5 ? links : rechts, QString::fromUtf8(VersionsLabels[i]));
    // Both form layouts had no parent while their fields were created, so the fields had none
    // either. Adding the layouts here makes the group box the parent of those fields.
    obenLayout->addLayout(links);
    obenLayout->addLayout(rechts);
    SB_Refresh = new QPushButton(QStringLiteral("Anzeige aktualisieren"), oben);
    SB_Refresh->setObjectName(QStringLiteral("SB_Refresh"));
    // Starts disabled to match page 0, which is in front first; later PG1Change decides.
    SB_Refresh->setEnabled(false);
    obenLayout->addWidget(SB_Refresh, 0, Qt::AlignBottom);
    layout->addWidget(oben);

    PG1 = new QTabWidget(Client);
    PG1->setObjectName(QStringLiteral("PG1"));
    layout->addWidget(PG1, 1);

    // "Mandant"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QHBoxLayout(seite);
        auto* form = new QFormLayout;
        // These labels are plain ASCII, so fromLatin1 is enough. A label with an umlaut needs
        // fromUtf8, as in the group for the fiscal year, or setze will not find it.
        for (const char* label : {"Mandant", "Programmverzeichnis", "Datenverzeichnis", "Reportverzeichnis",
                                  "SQL-Verzeichnis", "Exportverzeichnis", "Importverzeichnis", "Gridverzeichnis",
                                  "Backupverzeichnis", "Userverzeichnis", "Helpverzeichnis", "INI-Verzeichnis",
                                  "Bediener", "Bedienerverzeichnis"})
            neuesFeld(form, QString::fromLatin1(label));
        spalten->addLayout(form, 3);
        auto* gruppen = new QVBoxLayout;
        auto* gj = new QGroupBox(QStringLiteral("Geschäftsjahr"), seite);
        auto* gjForm = new QFormLayout(gj);
        // The blank at the end of the third label is part of its key. fuellen uses the same
        // spelling; without the blank the year would not reach its field.
        for (const char* label : {"Geschäftsjahr von", "Geschäftsjahr bis", "Geschäftsjahr ", "Servertyp"})
            neuesFeld(gjForm, QString::fromUtf8(label));
        gruppen->addWidget(gj);
        auto* dateien = new QGroupBox(QStringLiteral("Kistenhof.DBS/SQL"), seite);
        auto* dateienForm = new QFormLayout(dateien);
        neuesFeld(dateienForm, QStringLiteral("KISTENHOF.DBS"));
        neuesFeld(dateienForm, QStringLiteral("KHPROCEDURE.SQL"));
        gruppen->addWidget(dateien);
        auto* check = new QGroupBox(QStringLiteral("DB-Check"), seite);
        MM_DBCheck = new QPlainTextEdit(check);
        MM_DBCheck->setObjectName(QStringLiteral("MM_DBCheck"));
        MM_DBCheck->setReadOnly(true);
        (new QVBoxLayout(check))->addWidget(MM_DBCheck);
        gruppen->addWidget(check);
        auto* ini = new QGroupBox(QStringLiteral("KISTENHOF.INI"), seite);
        MM_INI = new QPlainTextEdit(ini);
        MM_INI->setObjectName(QStringLiteral("MM_INI"));
        MM_INI->setReadOnly(true);
        (new QVBoxLayout(ini))->addWidget(MM_INI);
        gruppen->addWidget(ini);
        spalten->addLayout(gruppen, 2);
        PG1->addTab(seite, QStringLiteral("Mandant"));
    }
    // A titled group of labelled read-only fields on a page.
    const auto feldGruppe = [&](QWidget* seite, QVBoxLayout* spalten, const char* titel,
                                std::initializer_list<const char*> labels) {
        // The fields of the group also land in Felder, which covers the whole window, so a label
        // must not be used twice, not even on different pages.
        auto* g = new QGroupBox(QString::fromUtf8(titel), seite);
        auto* form = new QFormLayout(g);
        for (const char* label : labels)
            neuesFeld(form, QString::fromUtf8(label));
        spalten->addWidget(g);
    };
    // "Hardware"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        feldGruppe(seite, spalten, "Bildschirm", {"Auflösung", "Schriftgröße"});
        feldGruppe(seite, spalten, "Speicher", {"RAM", "freier RAM", "PageFile", "Frei für PageFile"});
        feldGruppe(seite, spalten, "CPU", {"Name", "Frequenz"});
        spalten->addStretch(1);
        PG1->addTab(seite, QStringLiteral("Hardware"));
    }
    // "Software"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        feldGruppe(seite, spalten, "ADS-Server", {"Remote", "Local", "Internet"});
        feldGruppe(seite, spalten, "Windowssystem", {"Windows-Verzeichnis", "System-Verzeichnis", "Temp-Verzeichnis", "Betriebssystem"});
        feldGruppe(seite, spalten, "", {"Domain", "IP", "Computername", "Local Name", "Local Workgroup", "Regist.Company",
                    "Regist. Owner"});
        spalten->addStretch(1);
        PG1->addTab(seite, QStringLiteral("Software"));
    }
    // "ADS-Remote-Info"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        GR_DBSystem = listenGrid(seite, *Qy_DBSystem, {{"Item", "Item"}, {"InUse", "InUse"}});
        GR_DBUser = listenGrid(seite, *Qy_DBUser,
                               {{"UserName", "UserName"}, {"Address", "Address"},
                                {"OSUserLoginName", "OSUserLoginName"}, {"ApplicationID", "ApplicationID"}});
        // The stretch factors give the list of users twice the share of the height that the usage
        // list gets.
        spalten->addWidget(GR_DBSystem, 1);
        spalten->addWidget(GR_DBUser, 2);
        PG1->addTab(seite, QStringLiteral("ADS-Remote-Info"));
    }
    // "Protokoll"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        GR_Protokoll = listenGrid(seite, *Qy_Protokoll,
                                  {{"PR_DATUM", "PR_DATUM"}, {"PR_USER", "PR_USER"}, {"PR_AKTION", "PR_AKTION"},
                                   {"PR_BELEG", "PR_BELEG"}, {"PR_TEXT", "PR_TEXT"}});
        NV_Protokoll = navigator(seite, *Qy_Protokoll, GR_Protokoll);
        // Nothing says what deleting the protocol would keep: the button stays off.
        SB_ProtokollLoeschen = new QPushButton(QStringLiteral("Protokoll löschen"), seite);
        SB_ProtokollLoeschen->setObjectName(QStringLiteral("SB_ProtokollLoeschen"));
        SB_ProtokollLoeschen->setEnabled(false);
        auto* leiste = new QHBoxLayout;
        leiste->addWidget(NV_Protokoll);
        leiste->addStretch(1);
        leiste->addWidget(SB_ProtokollLoeschen);
        spalten->addLayout(leiste);
        spalten->addWidget(GR_Protokoll, 1);
        PG1->addTab(seite, QStringLiteral("Protokoll"));
    }
    // "Benutzer"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        GR_Benutzer = listenGrid(seite, *Qy_Benutzer,
                                 {{"US_BEDNR", "Nr."}, {"US_BEDNAME", "Bediener"}, {"US_NAME", "Name"},
                                  {"US_PCNAME", "PC-Name"}, {"US_LOGIN", "Logindatum"},
                                  {"US_LOGOUT", "Logooutdatum"}, {"US_STATUS", "Status"}});
        NV_Benutzer = navigator(seite, *Qy_Benutzer, GR_Benutzer);
        spalten->addWidget(NV_Benutzer, 0, Qt::AlignLeft);
        spalten->addWidget(GR_Benutzer, 1);
        PG1->addTab(seite, QStringLiteral("Benutzer"));
    }
    // "Locking"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        GR_Locking = listenGrid(seite, *Qy_Locking,
                                {{"TYP", "TYP"}, {"ART", "ART"}, {"DATEI", "DATEI"}, {"REFERENZ", "REFERENZ"},
                                 {"RECHNER", "RECHNER"}, {"BEDIENER", "BEDIENER"}, {"DATUM", "DATUM"}});
        NV_Locking = navigator(seite, *Qy_Locking, GR_Locking);
        SB_2 = new QPushButton(QStringLiteral("Locking löschen"), seite);
        SB_2->setObjectName(QStringLiteral("SB_2"));
        auto* leiste = new QHBoxLayout;
        leiste->addWidget(NV_Locking);
        leiste->addStretch(1);
        leiste->addWidget(SB_2);
        spalten->addLayout(leiste);
        spalten->addWidget(GR_Locking, 1);
        PG1->addTab(seite, QStringLiteral("Locking"));
    }
    // "Usereinstellungen"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QHBoxLayout(seite);
        auto* linksLayout = new QVBoxLayout;
        // Holds bare file names; SB_1Click and SB_3Click join the chosen one with the directory of
        // the user.
        LB_Dateien = new QListWidget(seite);
        LB_Dateien->setObjectName(QStringLiteral("LB_Dateien"));
        SB_1 = new QPushButton(QStringLiteral("Datei laden"), seite);
        SB_1->setObjectName(QStringLiteral("SB_1"));
        SB_3 = new QPushButton(QStringLiteral("Datei löschen"), seite);
        SB_3->setObjectName(QStringLiteral("SB_3"));
        linksLayout->addWidget(LB_Dateien, 1);
        linksLayout->addWidget(SB_1);
        linksLayout->addWidget(SB_3);
        RE_Datei = new QTextEdit(seite);
        RE_Datei->setObjectName(QStringLiteral("RE_Datei"));
        RE_Datei->setReadOnly(true);
        spalten->addLayout(linksLayout, 1);
        spalten->addWidget(RE_Datei, 2);
        PG1->addTab(seite, QStringLiteral("Usereinstellungen"));
    }
    // "Verzeichnisanalyse"
    {
        auto* seite = new QWidget(PG1);
        auto* spalten = new QVBoxLayout(seite);
        MM_Analyse = new QPlainTextEdit(seite);
        MM_Analyse->setObjectName(QStringLiteral("MM_Analyse"));
        MM_Analyse->setReadOnly(true);
        SB_Analyse = new QPushButton(QStringLiteral("Analyse starten"), seite);
        SB_Analyse->setObjectName(QStringLiteral("SB_Analyse"));
        spalten->addWidget(MM_Analyse, 1);
        spalten->addWidget(SB_Analyse, 0, Qt::AlignLeft);
        PG1->addTab(seite, QStringLiteral("Verzeichnisanalyse"));
    }

    // Connected after the pages are in place, because adding the first tab already emits
    // currentChanged.
    connect(PG1, &QTabWidget::currentChanged, this, [this](int i) { PG1Change(i); });
    connect(SB_Refresh, &QPushButton::clicked, this, [this] { SB_RefreshClick(); });
    connect(SB_2, &QPushButton::clicked, this, [this] { SB_2Click(); });
    connect(SB_1, &QPushButton::clicked, this, [this] { SB_1Click(); });
    connect(SB_3, &QPushButton::clicked, this, [this] { SB_3Click(); });
    connect(SB_Analyse, &QPushButton::clicked, this, [this] { SB_AnalyseClick(); });
}

// Defined here, where kh::db::Query is a complete type, which the unique_ptr members need for
// deleting their queries.
TFrm_System::~TFrm_System() = default;

// Creates a read-only field and enters it in Felder under the exact label. Only the object name is
// trimmed, so "Geschäftsjahr " gives "ED_Geschäftsjahr" but stays in the map with its blank.
QLineEdit* TFrm_System::neuesFeld(QFormLayout* form, const QString& label)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setReadOnly(true);
    edit->setObjectName(QStringLiteral("ED_") + label.trimmed());
    form->addRow(label, edit);
    // A label used a second time would hide the earlier field from setze and feld.
    Felder.insert(label, edit);
    return edit;
}

// An unknown label gives an empty string, the same as a field without text.
QString TFrm_System::feld(const QString& label) const
{
    const QLineEdit* edit = Felder.value(label);
    return edit ? edit->text() : QString();
}

// An unknown label is passed over without a message, so a misspelt one shows up only as a field
// that stays empty.
void TFrm_System::setze(const QString& label, const QString& value)
{
    if (QLineEdit* edit = Felder.value(label))
        edit->setText(value);
}

void TFrm_System::FormActivate()
{
    TFrm_Standard::FormActivate();
    // A question of the window itself brings it back to the front: the
    // pages are filled once.
    if (m_gefuellt)
        return;
    // Set before the filling starts, so an activation that arrives during it does not begin a
    // second one.
    m_gefuellt = true;
    InitFormular(this);
    runTagged(QString(), [this] { fuellen(); });
}

// Works in two parts. The direct values come first and their errors leave this method; the files,
// queries and reports follow in a block that ignores errors, so the window opens even if the
// database does not answer.
void TFrm_System::fuellen()
{
    // Operating system, screen, memory, processor.
    setze(QStringLiteral("Windows-Verzeichnis"), QStringLiteral("***"));
    // Like the Windows directory above, this one gets a fixed text; nothing is read from the
    // system for it.
    setze(QStringLiteral("System-Verzeichnis"), QStringLiteral("***"));
    setze(QStringLiteral("Temp-Verzeichnis"), QDir::toNativeSeparators(QDir::tempPath()));
    setze(QStringLiteral("Betriebssystem"), QSysInfo::prettyProductName() + QStringLiteral(" / ") + m_dm.Betriebssystem);
    // Without a screen both fields stay empty.
    if (const QScreen* s = screen()) {
        setze(QStringLiteral("Auflösung"),
              QString::number(s->size().width()) + QStringLiteral("x") + QString::number(s->size().height()));
        // The value is the logical density of the screen in dots per inch, not a font size: a
        // density of 96 shows "Pixel : 96".
        setze(QStringLiteral("Schriftgröße"), QStringLiteral("Pixel : ") + QString::number(qRound(s->logicalDotsPerInch())));
    }
    // Read once, so that the four memory fields describe the same moment.
    const Speicherstatus speicher = speicherstatus();
    setze(QStringLiteral("RAM"), QString::number(speicher.ram));
    setze(QStringLiteral("freier RAM"), QString::number(speicher.freierRam));
    setze(QStringLiteral("PageFile"), QString::number(speicher.pageFile));
    setze(QStringLiteral("Frei für PageFile"), QString::number(speicher.freiPageFile));
    const Prozessor cpu = prozessor();
    setze(QStringLiteral("Name"), cpu.name);
    setze(QStringLiteral("Frequenz"), cpu.frequenz);
    // The table counts from 0 and Versionsinfo from 1, hence i + 1.
    for (int i = 0; i < 10; ++i)
        setze(QString::fromUtf8(VersionsLabels[i]), Versionsinfo(i + 1));

    // The tenant.
    setze(QStringLiteral("Mandant"), m_dm.MandantName);
    setze(QStringLiteral("Programmverzeichnis"), m_dm.ProgrammVerzeichnis);
    setze(QStringLiteral("Datenverzeichnis"), m_dm.DatenVerzeichnis);
    setze(QStringLiteral("Reportverzeichnis"), m_dm.ReportVerzeichnis);
    setze(QStringLiteral("SQL-Verzeichnis"), m_dm.SQLVerzeichnis);
    setze(QStringLiteral("Exportverzeichnis"), m_dm.ExportVerzeichnis);
    setze(QStringLiteral("Importverzeichnis"), m_dm.ImportVerzeichnis);
    setze(QStringLiteral("Gridverzeichnis"), m_dm.GridVerzeichnis);
    setze(QStringLiteral("Backupverzeichnis"), m_dm.BackupVerzeichnis);
    setze(QStringLiteral("Userverzeichnis"), m_dm.UserVerzeichnis);
    setze(QStringLiteral("Helpverzeichnis"), m_dm.HilfeVerzeichnis);
    // Shows the program directory a second time; there is no separate value for the INI file.
    setze(QStringLiteral("INI-Verzeichnis"), m_dm.ProgrammVerzeichnis);
    setze(QStringLiteral("Bediener"), m_dm.Benutzer.name);
    setze(QStringLiteral("Bedienerverzeichnis"), m_dm.Benutzer.directory);
    setze(QStringLiteral("Domain"), domainName());
    setze(QStringLiteral("IP"), ipAdresse());
    setze(QStringLiteral("Computername"), computerName());
    setze(QStringLiteral("Local Name"), QSysInfo::machineHostName());
    // Workgroup and domain show the same value, both from domainName().
    setze(QStringLiteral("Local Workgroup"), domainName());

    // Fiscal year and server types.
    const QString datum = QStringLiteral("dd.MM.yyyy");
    setze(QStringLiteral("Geschäftsjahr von"), m_dm.Parameter.gjahrVon.toString(datum));
    setze(QStringLiteral("Geschäftsjahr bis"), m_dm.Parameter.gjahrBis.toString(datum));
    // Takes the year of the start date, so a fiscal year that spans two calendar years shows the
    // first. Without a valid start date the field is empty.
    setze(QStringLiteral("Geschäftsjahr "),
          m_dm.Parameter.gjahrVon.isValid() ? QString::number(m_dm.Parameter.gjahrVon.year()) : QString());
    setze(QStringLiteral("Servertyp"), QString::number(m_dm.AktMandant.serverTyp));
    // The list must hold at least three texts in the order remote, local, internet, since at()
    // does not allow an index beyond the end.
    const QStringList typen = serverTypTexte(m_dm.DB().engine());
    setze(QStringLiteral("Remote"), typen.at(0));
    setze(QStringLiteral("Local"), typen.at(1));
    setze(QStringLiteral("Internet"), typen.at(2));

    // From here on the window shows what it could fill.
    runIgnoringErrors([this] {
        // The steps of this block depend on their order: the first error ends it. If one query
        // cannot be opened, the queries after it stay closed and the DB check, the file list and
        // the INI page stay empty, while fields already written keep their text.
        setze(QStringLiteral("KISTENHOF.DBS"), SetFileAge(m_dm.ProgrammVerzeichnis, QStringLiteral("KISTENHOF.DBS")));
        setze(QStringLiteral("KHPROCEDURE.SQL"),
              SetFileAge(m_dm.ProgrammVerzeichnis, QStringLiteral("KHPROCEDURE.SQL")));
        for (kh::db::Query* q : {Qy_DBSystem.get(), Qy_DBUser.get(), Qy_Protokoll.get(), Qy_Benutzer.get(),
                                 Qy_Locking.get()})
            q->Open();
        // Needed only as an argument for the comparison; of the results just the report is used,
        // and this flag is not read afterwards.
        bool update = false;
        QString bericht;
        m_reorg.Versionsvergleich(true, update, bericht);
        MM_DBCheck->setPlainText(bericht);
        fuellenDateien();
        // Runs before the switches are turned into lines; the other way round the memo would show
        // them as they stood before this call.
        m_dm.LesenKHINIFile();
        MM_INI->setPlainText(systemSchalterZeilen(m_dm.SystemSchalter).join(u'\n'));
    });
}

// Builds the list anew from the directory. It also runs after a file was deleted, and emptying the
// list drops the former choice.
void TFrm_System::fuellenDateien()
{
    LB_Dateien->clear();
    LB_Dateien->addItems(dateienIm(m_dm.Benutzer.directory));
}

void TFrm_System::FormClose()
{
    // The inherited part comes first and stores the window size; the queries are closed
    // afterwards, with errors ignored so that the window closes in any case.
    TFrm_Standard::FormClose();
    runIgnoringErrors([this] {
        for (kh::db::Query* q : {Qy_DBSystem.get(), Qy_DBUser.get(), Qy_Protokoll.get(), Qy_Benutzer.get(),
                                 Qy_Locking.get()})
            q->Close();
    });
}

void TFrm_System::PG1Change(int page)
{
    // Pages count from 0 in the order the constructor adds them: Mandant 0, Hardware 1, Software
    // 2, ADS-Remote-Info 3. A page inserted before the lists shifts this, and ErsteListenSeite has
    // to follow.
    SB_Refresh->setEnabled(page >= ErsteListenSeite);
}

void TFrm_System::SB_RefreshClick()
{
    runIgnoringErrors([this] {
        // The caption of the tab selects the queries, so a caption changed in the constructor has
        // to be changed here as well. A page whose caption is not listed here is left as it is.
        const QString seite = PG1->tabText(PG1->currentIndex());
        if (seite == QLatin1String("ADS-Remote-Info")) {
            neuOeffnen(*Qy_DBSystem);
            neuOeffnen(*Qy_DBUser);
        } else if (seite == QLatin1String("Protokoll")) {
            neuOeffnen(*Qy_Protokoll);
        } else if (seite == QLatin1String("Benutzer")) {
            neuOeffnen(*Qy_Benutzer);
        } else if (seite == QLatin1String("Locking")) {
            neuOeffnen(*Qy_Locking);
        }
    });
}

void TFrm_System::SB_2Click()
{
    // Passes on the very query the grid shows, not one of its own.
    lockingLoeschen(*Qy_Locking);
}

void TFrm_System::SB_1Click()
{
    runIgnoringErrors([this] {
        const QListWidgetItem* item = LB_Dateien->currentItem();
        // Nothing is chosen, for example right after the list was filled again.
        if (!item)
            return;
        QFile f(QDir(m_dm.Benutzer.directory).filePath(item->text()));
        // A file that cannot be opened leaves the former text in place. The bytes are read in the
        // local encoding of the system, and setPlainText shows markup as text instead of rendering
        // it.
        if (f.open(QIODevice::ReadOnly))
            RE_Datei->setPlainText(QString::fromLocal8Bit(f.readAll()));
    });
}

void TFrm_System::SB_3Click()
{
    runIgnoringErrors([this] {
        const QListWidgetItem* item = LB_Dateien->currentItem();
        if (!item)
            return;
        // The path is settled before the question, so the answer applies to the file that was
        // chosen when the button was pressed.
        const QString datei = QDir(m_dm.Benutzer.directory).filePath(item->text());
        // Any answer other than Yes leaves the file alone.
        if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Datei wirklich löschen?"),
                           PromptYes | PromptNo)
            != PromptYes)
            return;
        // The list is read again only if the file is really gone. RE_Datei is not touched, so a
        // text loaded from that file remains visible.
        if (QFile::remove(datei))
            fuellenDateien();
    });
}

void TFrm_System::SB_AnalyseClick()
{
    runIgnoringErrors([this] {
        // Emptied first, so that a failed analysis leaves an empty memo and not the result of an
        // earlier run.
        MM_Analyse->clear();
        // The analysis runs inside the click handler, so the window does not respond until all
        // five directories are done. Its lines are joined into one text for the memo.
        MM_Analyse->setPlainText(verzeichnisAnalyse({m_dm.ArchivVerzeichnis, m_dm.LogVerzeichnis,
                                                     m_dm.ExportVerzeichnis, m_dm.BackupVerzeichnis,
                                                     m_dm.TempVerzeichnis})
                                     .join(u'\n'));
    });
}

} // namespace kh
