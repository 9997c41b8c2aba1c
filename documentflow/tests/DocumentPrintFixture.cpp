/*
 * Builds a small, fully known tenant in the test database and a temporary directory, then wires
 * the real print dialog and data modules to it. SetUp seeds the tables, copies the templates and
 * replaces the global prompt, error and printer hooks with ones that record into fixture members.
 * A test then calls openSales to stand on a seeded document and dialog to get the activated print
 * window, and reads jobs, errors, files or PDF text afterwards. The hooks capture the fixture and
 * read its members when called, so a test can change an option between steps. TearDown must undo
 * the global hooks before the fixture goes away.
 */
#include "documentflow/tests/DocumentPrintFixture.h"

#include "documentflow/DocumentPrintSources.h"
#include "documentflow/PdfArchive.h"

#include "core/db/Connection.h"
#include "core/report/Report.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace kh::test {

namespace {

// Template files that SetUp copies from the source tree into REPORTS; a name missing there stops
// SetUp.
const char* const Vorlagen[] = {"VKAngebot.rtm",  "VKAuftrag.rtm",    "VKLieferschein.rtm", "VKRechnung.rtm",
                                "VKGutschrift.rtm", "VKReklamation.rtm", "EKBestellung.rtm",  "EKLieferschein.rtm",
                                "EKRechnung.rtm", "EKGutschrift.rtm",  "EKKReklamation.rtm"};

// Returns what the tool writes to standard output. The exit code and standard error are not looked
// at, so a tool that fails without output gives an empty string.
QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // False when the tool cannot be started or is still running after 30 seconds. The caller then
    // gets an empty string, and the QProcess destructor ends a process that is still running.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void DocumentPrintDbTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be checked
    // here before the database is used. TearDown still runs after this return.
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), {"BELEG", "BELEGPOS", "BELEGZ", "PARTIE", "KUNDEN", "LIEFER", "LIEFERADRESSEN", "HAUPTARTIKEL",
                        "ARTIKEL", "STEUER", "WAEHRUNG", "PFANDART", "ADRARTIKEL", "KHBASIS", "PARAMETER", "ZAHLUNGEN"});
    // The views come after the tables, because a view needs its base tables to exist.
    createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("AABELEG")});

    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_STRASSE, KD_PLZ, KD_ORT, KD_EMAIL) "
                             "VALUES (10001, 'Obsthof Sonnenhang', 'Am Hang 3', '88045', 'Friedrichshafen', "
                             "'einkauf@obsthof.example')"));
    // Booleans are bound as parameters here and below, so the SQL text holds no boolean literal
    // that one engine might reject.
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_LAGER) VALUES ('A1', ?)"), {true});
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG) VALUES (3, 'Euro-Kiste')"));
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Kistenhof Großmarkt GmbH')"));
    // The delivery note and the invoice get the same amounts, dates and lines; type and number are
    // what tells them apart.
    for (const auto& [art, nummer] : {std::pair{"L", 4711}, std::pair{"R", 4712}}) {
        // The amounts fit together: 1234.50 net plus 7 % tax is 1320.915, plus 15 deposit gives
        // 1335.915, stored as 1335.92. The due date is 14 days after the document date, matching
        // the payment term text below. The codes 3, 1, 2, 4 and 'T1' point to KHBASIS rows
        // inserted below.
        db().exec(QStringLiteral(
                      "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_STRASSE, BE_PLZ, "
                      "BE_ORT, BE_DATUM, BE_LIEFDAT, BE_FALLDAT, BE_NETTO1, BE_STSATZ1, BE_NETTO, BE_PFANDWERT, BE_BRUTTO, "
                      "BE_AUSGEDRUCKT, BE_DRUCKZAHL, BE_MITARBEITER, BE_VERSANDART, BE_ZB, BE_ZAHLART, BE_TOUR, BE_USER) "
                      "VALUES ('V', ?, ?, 10001, 'Obsthof Sonnenhang', 'Am Hang 3', '88045', 'Friedrichshafen', ?, ?, ?, "
                      "1234.5, 7, 1234.5, 15, 1335.92, ?, 2, 3, 1, 2, 4, 'T1', 'MEIER')"),
                  {QString::fromLatin1(art), nummer, QDate(2026, 3, 2), QDate(2026, 3, 3), QDate(2026, 3, 16), false});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, "
                                 "BP_PARTIE, BP_SS, BP_STSATZ, BP_ADRESSNR) "
                                 "VALUES ('V', ?, ?, 1, 'A', 'A1', 'Äpfel Elstar', 10, 493.8, 2.5, 1234.5, 500, 1, 7, 10001)"),
                  {QString::fromLatin1(art), nummer});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, "
                                 "BP_SS, BP_STSATZ, BP_ADRESSNR) "
                                 "VALUES ('V', ?, ?, 2, 'P', '3', 'Euro-Kiste', 10, 10, 1.5, 15, 1, 7, 10001)"),
                  {QString::fromLatin1(art), nummer});
    }
    // Inserts one code-list row; art and ind1 together select the text a document code stands for.
    const auto basisRow = [this](const char* art, const char* ind1, const char* ind2, const QString& a1, const QString& m1) {
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1, KH_M1) VALUES (?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(art), QString::fromLatin1(ind1), QString::fromLatin1(ind2), a1, m1});
    };
    basisRow("MA", "3", "", QStringLiteral("Hans Meier"), QStringLiteral("Verkauf Obst"));
    // A decoy: the documents carry employee 3, so this name on a print means the lookup took the
    // wrong row. The second VA row does the same for the dispatch type, where the documents carry
    // 1.
    basisRow("MA", "1", "", QStringLiteral("Eva Falsch"), QStringLiteral("nicht dieser"));
    basisRow("VA", "1", "", QStringLiteral("Abholung"), QStringLiteral("Abholung ab Lager"));
    basisRow("ZB", "2", "", QStringLiteral("14 Tage"), QStringLiteral("zahlbar in 14 Tagen netto"));
    basisRow("ZA", "4", "", QStringLiteral("Überweisung"), QStringLiteral("per Banküberweisung"));
    basisRow("TO", "T1", "", QStringLiteral("Tour Bodensee"), QStringLiteral("montags"));
    basisRow("VA", "2", "", QStringLiteral("Spedition"), QStringLiteral("nicht diese"));
    basisRow("FI", "1", "INFO", QStringLiteral("Kistenhof Großmarkt GmbH"), QString());

    const QDir root(tempDir());
    reports = root.filePath(QStringLiteral("REPORTS"));
    exports = root.filePath(QStringLiteral("EXPORT"));
    archiv = root.filePath(QStringLiteral("ARCHIV"));
    // ASSERT leaves SetUp at once, so the hooks below are then still untouched; TearDown allows
    // for that.
    for (const QString& d : {reports, exports, archiv})
        ASSERT_TRUE(QDir().mkpath(d));
    for (const char* v : Vorlagen)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + QString::fromLatin1(v),
                                QDir(reports).filePath(QString::fromLatin1(v))));

    kh::setPrompts(&prompts);
    // The error hook is global to the process, so the old one is kept for TearDown. The
    // replacement collects the message in errors and drops the second argument.
    m_reportError = uiServices().reportError;
    uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    // With an empty function in this hook, a document handed to it is not opened on the test
    // machine.
    report::Report::openDocument() = [](const QString&) {};
    // Must be copied before the recorder is assigned below, or TearDown would put the recorder
    // back.
    m_printers = printerAccess();
    PrinterAccess recorder;
    recorder.printers = [] { return QStringList{QStringLiteral("Laser Lager"), QStringLiteral("Laser Büro")}; };
    recorder.papers = [](const QString&) { return QStringList{QStringLiteral("A4"), QStringLiteral("A5")}; };
    recorder.currentPaper = [](const QString&) { return QStringLiteral("A4"); };
    recorder.paperSize = [](const QString&) { return QSizeF(210, 297); };
    recorder.bins = [](const QString&) { return QStringList{QStringLiteral("Fach 1"), QStringLiteral("Fach 2")}; };
    // An ASSERT inside the lambda ends only the lambda: a document without pages fails the test
    // and adds no entry to jobs.
    recorder.print = [this](const report::ReportDocument& doc, const DruckJob& job) {
        ASSERT_FALSE(doc.pages.isEmpty());
        jobs << job;
    };
    printerAccess() = recorder;

    // Eighty characters, all '0'. A test can overwrite single positions; the lambdas read the
    // member when they are called, not here.
    vkOptionen = QString(80, u'0');
    basis = std::make_unique<kh::TDMBASIS>(db());
    // Runs once the seed rows are in place, and before the form services below query basis.
    basis->LadeDruckFormulare();

    // The clock is fixed at 5 March 2026, 14:30. The report's Now and services.heute use the same
    // day, so printed dates and times can be compared literally.
    ReportModuleServices rs;
    rs.sprachCode = [this] { return sprache; };
    rs.programmVerzeichnis = [this] { return programmVerzeichnis; };
    rs.benutzer = [] { return QStringLiteral("ADMIN"); };
    rs.benutzerName = [] { return QStringLiteral("Administrator"); };
    rs.userListe = [] { return QStringList{QStringLiteral("ADMIN"), QStringLiteral("MEIER")}; };
    rs.userNamenListe = [] { return QStringList{QStringLiteral("Administrator"), QStringLiteral("Hans Meier")}; };
    rs.jetzt = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 30)); };
    rep = std::make_unique<kh::TDMREPORT>(db(), rs);

    services.reportVerzeichnis = [this] { return reports; };
    services.exportVerzeichnis = [this] { return exports; };
    services.archivVerzeichnis = [this] { return archiv; };
    services.vkOptionen = [this] { return vkOptionen; };
    // Notes each right asked for, granted or not, so a test can check the question as well as the
    // answer. Setting rightsGranted to false gives the refusal with its message.
    services.checkRight = [this](int right) {
        rightsAsked << right;
        if (!rightsGranted)
            kh::showInformation(QStringLiteral("Sie haben nicht genügend Rechte"));
        return rightsGranted;
    };
    // The result of GetDruckFormular is not used; the answer is the file name the record holds
    // after the call, without surrounding blanks.
    services.formularDatei = [this](const QString& key) {
        DruckFormularRecord f;
        basis->GetDruckFormular(key, f);
        return f.fileName.trimmed();
    };
    services.ladeDruckReport = [this](const QString& key, report::Report& r, const QString& dir) {
        return basis->LadeDruckReport(key, r, false, report::DeviceScreen, dir);
    };
    services.archivieren = [this](const QString& name, const report::ReportDocument& doc) {
        return archiveReportPdf(archiv, name, doc);
    };
    services.heute = [] { return QDate(2026, 3, 5); };
}

// The order follows who refers to whom. The dialog was built on *rep, so it goes first; the sales
// source dereferences vk, so it is cleared before vk is released. The modules go before the base
// TearDown ends the database they were built on.
void DocumentPrintDbTest::TearDown()
{
    dlg.reset();
    verkaufDruckQuelle() = nullptr;
    rep.reset();
    vk.reset();
    basis.reset();
    // Empty when SetUp stopped before saving the printers; assigning it then would wipe the real
    // hooks. The error hook below is guarded for the same reason.
    if (m_printers.print)
        printerAccess() = m_printers;
    if (m_reportError)
        uiServices().reportError = m_reportError;
    kh::setPrompts(nullptr);
    DbEngineTest::TearDown();
}

// Art must not be empty, since its first character becomes the document type. If the number is not
// found, ASSERT leaves this function before the print source is set, but the calling test goes on
// unless it checks for a fatal failure.
void DocumentPrintDbTest::openSales(const QString& art, qint64 nummer)
{
    kh::SalesModuleServices s;
    // Art is captured by value because the module can ask for the context after this call has
    // returned; the options come from the fixture at that moment.
    s.context = [this, art] {
        kh::DocumentRulesContext c;
        c.vkOptionen = vkOptionen;
        c.richtung = u'V';
        c.belegArt = art.at(0);
        c.benutzer = QStringLiteral("MEIER");
        return c;
    };
    // Hands out 9000 on each call, clear of the seeded 4711 and 4712.
    s.neueBelegNummer = [](const QString&, const QString&, qint64& n) {
        n = 9000;
        return true;
    };
    s.lagerVorgabe = [] { return true; };
    vk = std::make_unique<kh::TDMBelegVK>(db(), s);
    vk->OpenTables();
    ASSERT_TRUE(vk->TB_BelegVK.Locate(QStringLiteral("BE_NUMMER"), nummer));
    // Reads *vk at the time of the print, so the data come from the record the module stands on
    // then. vk must be alive whenever this is called.
    verkaufDruckQuelle() = [this] { return verkaufDruckDaten(*vk); };
}

// The first call creates the window and later calls reuse it for another document. The reference
// stays valid until TearDown releases dlg.
TFrm_Standarddruck& DocumentPrintDbTest::dialog(const QString& richtung, const QString& art, const QString& nummer)
{
    if (!dlg)
        dlg = std::make_unique<TFrm_Standarddruck>(*rep, services);
    // The clock and the document are set before FormActivate, so activation already sees both.
    dlg->ppReport1.Now = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    dlg->setBeleg(richtung, art, nummer);
    dlg->FormActivate();
    return *dlg;
}

QVariant DocumentPrintDbTest::value(const QString& sql, const QVariantList& params)
{
    return db().selectValue(sql, params);
}

// Hidden files count too, so a stray hidden file shows up in a comparison; subdirectories are left
// out. A directory that does not exist gives an empty list.
QStringList DocumentPrintDbTest::files(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

QString DocumentPrintDbTest::pdfText(const QString& file)
{
    // The final "-" sends the text to standard output, where run picks it up; -layout keeps
    // columns side by side. Without the tool the result is empty, so a check for expected text
    // fails.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

QString DocumentPrintDbTest::pdfInfo(const QString& file)
{
    return run(QStringLiteral("pdfinfo"), {file});
}

} // namespace kh::test
