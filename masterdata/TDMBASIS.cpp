/*
 * Serves the many small master-data lists that share the table KHBASIS, told apart by the kind in
 * KH_ART, and keeps in-memory copies of some of them. The constructor gives each list its SQL and
 * its handlers; opening a list then runs AfterOpen, which for several lists writes starting rows
 * into an empty one and reads the row into members such as FTasten, Wertelisten, EZStruktur or
 * Mail. Appending goes through OnNewRecord, which supplies the key fields, so seeding relies on
 * those handlers being set before a list is opened. Print forms are loaded once into
 * DruckFormulare, and reports are prepared from that copy.
 */
#include "masterdata/TDMBASIS.h"

#include "masterdata/MailPassword.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/report/Report.h"
#include "core/report/TemplateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace kh {

// Points to the first TDMBASIS built while it was null; the destructor of that same object clears
// it again.
TDMBASIS* DMBASIS = nullptr;

namespace {

using kh::db::DataSet;
using kh::db::Query;

QString listSql(const QString& art, const QString& order)
{
    // The kinds are the program's own constants, never user input.
    QString sql = QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = '%1'").arg(art);
    // Lists set up without an order, such as the function keys, get no ORDER BY; their readers use
    // just the current row after opening.
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

void setField(DataSet& ds, const char* field, const QVariant& value)
{
    ds.FieldByName(QString::fromLatin1(field)).setValue(value);
}

} // namespace

// Writes the starting countries only into an empty list and answers whether it did, so rows
// already there are neither changed nor doubled.
bool seedCountries(kh::db::DataSet& list)
{
    if (!list.IsEmpty())
        return false;
    for (const CountrySeed& s : countrySeeds()) {
        list.Append();
        // The kind is set by hand because the constructor removes the OnNewRecord handler of
        // Qy_B_EG, the list this is called with here.
        setField(list, "KH_ART", QStringLiteral("EG"));
        setField(list, "KH_IND1", s.number);
        setField(list, "KH_IND2", s.code);
        setField(list, "KH_A1", s.name);
        list.Post();
    }
    return true;
}

TDMBASIS::TDMBASIS(kh::db::Connection& conn)
    : Qy_B_Tour(conn), Qy_B_Spedition(conn), Qy_B_EG(conn), Qy_B_EGNEU(conn), Qy_B_Formulare(conn),
      Qy_B_Tastatur(conn), Qy_B_KCode(conn), QY_B_Frachtgruppe(conn), Qy_B_Zb(conn), Qy_B_Va(conn), QY_B_MA(conn),
      Qy_B_KFZ(conn), Qy_B_Banken(conn), Qy_EZSTRUKTUR(conn), Qy_B_Lagerort(conn), Qy_B_Erntefirma(conn),
      Qy_B_EWL(conn), Qy_B_Abfahrer(conn), Qy_B_Schlag(conn), Qy_B_Texte(conn), Qy_B_Za(conn), Qy_B_Mail(conn),
      Qy_B_Sprache(conn), Qy_B_Firma(conn), Qy_Basisdaten(conn), Tb_Beleg(conn, QStringLiteral("BELEG")),
      SQL_KD(conn, HomeCurrencyStatements::SQL_KD), SQL_LF(conn, HomeCurrencyStatements::SQL_LF),
      SQL_BE(conn, HomeCurrencyStatements::SQL_BE), SQL_ZAHL(conn, HomeCurrencyStatements::SQL_ZAHL),
      SQL_KASSE(conn, HomeCurrencyStatements::SQL_KASSE), SQL_HA(conn, HomeCurrencyStatements::SQL_HA),
      SQL_ART(conn, HomeCurrencyStatements::SQL_ART), SQL_PF(conn, HomeCurrencyStatements::SQL_PF),
      SQL_GP(conn, HomeCurrencyStatements::SQL_GP), SQL_AA(conn, HomeCurrencyStatements::SQL_AA),
      SQL_BPOS(conn, HomeCurrencyStatements::SQL_BPOS), m_conn(conn)
{
    // A further instance leaves the pointer alone, so users of DMBASIS keep working with the first
    // one.
    if (!DMBASIS)
        DMBASIS = this;
    // The path must stand before Qy_B_Mail is opened or posted, since both the reading and the
    // protecting of the mail password use this key file beside the program.
    SchluesselDatei = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KISTENHOF.KEY"));

    const QString ind1 = QStringLiteral("KH_IND1");
    // From here on setupList gives each list a default OnNewRecord; the special handlers further
    // down replace it and so have to come after these calls.
    setupList(Qy_B_Tour, QStringLiteral("Qy_B_Tour"), QStringLiteral("TO"), ind1);
    setupList(Qy_B_Spedition, QStringLiteral("Qy_B_Spedition"), QStringLiteral("SP"), ind1);
    setupList(Qy_B_EG, QStringLiteral("Qy_B_EG"), QStringLiteral("EG"), QStringLiteral("KH_A1"));
    // Same rows as Qy_B_EG, but sorted by KH_IND1 instead of by KH_A1.
    setupList(Qy_B_EGNEU, QStringLiteral("Qy_B_EGNEU"), QStringLiteral("EG"), ind1);
    setupList(Qy_B_Formulare, QStringLiteral("Qy_B_Formulare"), QStringLiteral("FO"), QStringLiteral("KH_INC"));
    setupList(Qy_B_Tastatur, QStringLiteral("Qy_B_Tastatur"), QStringLiteral("TM"), {});
    setupList(Qy_B_KCode, QStringLiteral("Qy_B_KCode"), QStringLiteral("KC"), ind1);
    setupList(QY_B_Frachtgruppe, QStringLiteral("QY_B_Frachtgruppe"), QStringLiteral("FG"), ind1);
    setupList(Qy_B_Zb, QStringLiteral("Qy_B_Zb"), QStringLiteral("ZB"), ind1);
    setupList(Qy_B_Va, QStringLiteral("Qy_B_Va"), QStringLiteral("VA"), ind1);
    setupList(QY_B_MA, QStringLiteral("QY_B_MA"), QStringLiteral("MA"), ind1);
    setupList(Qy_B_KFZ, QStringLiteral("Qy_B_KFZ"), QStringLiteral("KFZ"), ind1);
    setupList(Qy_B_Banken, QStringLiteral("Qy_B_Banken"), QStringLiteral("HB"), ind1);
    setupList(Qy_EZSTRUKTUR, QStringLiteral("Qy_EZSTRUKTUR"), QStringLiteral("ES"), {});
    setupList(Qy_B_Lagerort, QStringLiteral("Qy_B_Lagerort"), QStringLiteral("LO"), ind1);
    setupList(Qy_B_Erntefirma, QStringLiteral("Qy_B_Erntefirma"), QStringLiteral("EF"), ind1);
    setupList(Qy_B_EWL, QStringLiteral("Qy_B_EWL"), QStringLiteral("EW"), ind1);
    setupList(Qy_B_Abfahrer, QStringLiteral("Qy_B_Abfahrer"), QStringLiteral("AB"), ind1);
    setupList(Qy_B_Schlag, QStringLiteral("Qy_B_Schlag"), QStringLiteral("SL"), ind1);
    setupList(Qy_B_Texte, QStringLiteral("Qy_B_Texte"), QStringLiteral("SX"), ind1);
    setupList(Qy_B_Za, QStringLiteral("Qy_B_Za"), QStringLiteral("ZA"), ind1);
    setupList(Qy_B_Sprache, QStringLiteral("Qy_B_Sprache"), QStringLiteral("SR"), ind1);

    // The mail and company rows share the kind FI and differ in KH_IND2, which setupList cannot
    // express, so both are set up by hand.
    Qy_B_Mail.setName(QStringLiteral("Qy_B_Mail"));
    Qy_B_Mail.setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND2 = 'MAIL'"));
    Qy_B_Mail.setRequestLive(true);
    Qy_B_Firma.setName(QStringLiteral("Qy_B_Firma"));
    Qy_B_Firma.setSQL(
        QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '1' AND KH_IND2 = 'INFO'"));
    Qy_B_Firma.setRequestLive(true);
    Qy_Basisdaten.setName(QStringLiteral("Qy_Basisdaten"));
    // The first entry names std::pair so that the element type is known for the plain braces that
    // follow.
    for (auto [q, name] : {std::pair{&SQL_KD, "SQL_KD"}, {&SQL_LF, "SQL_LF"}, {&SQL_BE, "SQL_BE"}, {&SQL_ZAHL, "SQL_ZAHL"},
                           {&SQL_KASSE, "SQL_KASSE"}, {&SQL_HA, "SQL_HA"}, {&SQL_ART, "SQL_ART"}, {&SQL_PF, "SQL_PF"},
                           {&SQL_GP, "SQL_GP"}, {&SQL_AA, "SQL_AA"}, {&SQL_BPOS, "SQL_BPOS"}})
        q->setName(QString::fromLatin1(name));
    Qy_Basisdaten.setSQL(QStringLiteral("SELECT DISTINCT KH_ART FROM KHBASIS ORDER BY KH_ART"));

    // The country lookup list gets no kind of its own: it is never edited.
    Qy_B_EG.OnNewRecord = nullptr;

    // A new row has to carry the values the SELECT above asks for; otherwise the row appended by
    // openMail would not be found at the next opening and another one would be added.
    Qy_B_Mail.OnNewRecord = [](DataSet& q) {
        setField(q, "KH_ART", QStringLiteral("FI"));
        setField(q, "KH_IND2", QStringLiteral("MAIL"));
    };
    Qy_B_Firma.OnNewRecord = [](DataSet& q) {
        setField(q, "KH_ART", QStringLiteral("FI"));
        setField(q, "KH_IND1", QStringLiteral("1"));
        setField(q, "KH_IND2", QStringLiteral("INFO"));
    };
    // Replaces the handler of setupList, so the kind must be set here again. Printer and copies
    // get defaults that seedFormulare relies on, as it does not set them itself.
    Qy_B_Formulare.OnNewRecord = [](DataSet& q) {
        setField(q, "KH_ART", QStringLiteral("FO"));
        setField(q, "KH_A3", StandardDrucker);
        setField(q, "KH_I3", 1);
    };
    Qy_B_Za.OnNewRecord = [](DataSet& q) {
        setField(q, "KH_ART", QStringLiteral("ZA"));
        // The text fields start as empty strings rather than null.
        for (const char* f : {"KH_A1", "KH_A2", "KH_A3", "KH_A4", "KH_A5", "KH_A6"})
            setField(q, f, QString(""));
    };

    // ---- seeding and reading when a list opens --------------------------------------
    Qy_B_Formulare.AfterOpen = [this](DataSet& q) { seedFormulare(q); };
    Qy_B_Tastatur.AfterOpen = [this](DataSet& q) { openTastatur(q); };
    // Opening this list seeds the other one, Qy_B_EG, and only while that is open; with Qy_B_EG
    // closed nothing is written.
    Qy_B_EGNEU.AfterOpen = [this](DataSet&) {
        withTag(QStringLiteral("DBA-(10) "), [this] {
            if (Qy_B_EG.Active())
                seedCountries(Qy_B_EG);
        });
    };
    // KH_ART is not set in the loop: each Append runs the handler from setupList, which enters SR.
    Qy_B_Sprache.AfterOpen = [](DataSet& q) {
        withTag(QStringLiteral("DBA-(29) "), [&q] {
            if (!q.IsEmpty())
                return;
            for (const LanguageSeed& s : languageSeeds()) {
                q.Append();
                setField(q, "KH_IND1", s.number);
                setField(q, "KH_A1", s.name);
                setField(q, "KH_A2", s.code);
                q.Post();
            }
        });
    };
    // An empty list gets cash payment as number 0. Its Post passes through the BeforePost check
    // below like any entry made by the user.
    Qy_B_Za.AfterOpen = [](DataSet& q) {
        withTag(QStringLiteral("DBA-(34) "), [&q] {
            if (!q.IsEmpty())
                return;
            q.Append();
            setField(q, "KH_IND1", QStringLiteral("0"));
            setField(q, "KH_A1", QStringLiteral("Barzahlung"));
            setField(q, "KH_A2", QStringLiteral("Bar"));
            q.Post();
        });
    };
    // Checks first, derives second: an invalid entry shows the message and Abort stops the post.
    // Otherwise KH_A3 becomes the first character of KH_A2, so "Bar" gives "B" and a value typed
    // into KH_A3 is overwritten.
    Qy_B_Za.BeforePost = [](DataSet& q) {
        if (!paymentMethodValid(q.FieldByName(QStringLiteral("KH_A1")).value(),
                                q.FieldByName(QStringLiteral("KH_A2")).value())) {
            showError(QStringLiteral("ungültige Eingabe"));
            throw kh::db::Abort();
        }
        withTag(QStringLiteral("DBA-(31) "), [&q] {
            setField(q, "KH_A3", q.FieldByName(QStringLiteral("KH_A2")).asString().left(1));
        });
    };
    // Only a null number is refused here; the message speaks of numeric input, but no text is
    // examined.
    Qy_B_Spedition.BeforePost = [](DataSet& q) {
        if (q.FieldByName(QStringLiteral("KH_IND1")).isNull()) {
            showError(QStringLiteral("Speditionsnummer muß numerisch sein !"));
            throw kh::db::Abort();
        }
    };
    Qy_B_Firma.AfterOpen = [this](DataSet& q) { seedIfEmpty(q, QStringLiteral("DBA-(36) ")); };
    Qy_EZSTRUKTUR.AfterOpen = [this](DataSet& q) { openEzStruktur(q); };
    Qy_B_Mail.AfterOpen = [this](DataSet& q) { openMail(q); };
    Qy_B_Mail.BeforePost = [this](DataSet& q) { postMail(q); };
}

// The comparison keeps a second instance from clearing the pointer to the first.
TDMBASIS::~TDMBASIS()
{
    if (DMBASIS == this)
        DMBASIS = nullptr;
}

void TDMBASIS::setupList(Query& q, const QString& name, const QString& art, const QString& order)
{
    q.setName(name);
    q.setSQL(listSql(art, order));
    q.setRequestLive(true);
    // The kind is captured by value because the handler runs long after the caller's string is
    // gone.
    q.OnNewRecord = [art](DataSet& ds) { setField(ds, "KH_ART", art); };
}

// Appends a row that holds nothing but what OnNewRecord fills in, so that a list meant for a
// single row has one to edit.
void TDMBASIS::seedIfEmpty(DataSet& q, const QString& tag)
{
    withTag(tag, [&q] {
        if (!q.IsEmpty())
            return;
        q.Append();
        q.Post();
    });
}

// Each seed becomes one row whose file name is the seed's file plus ".rtm"; kind, printer and
// copies come from OnNewRecord.
void TDMBASIS::seedFormulare(DataSet& q)
{
    withTag(QStringLiteral("DBA-(14) "), [&q] {
        if (!q.IsEmpty())
            return;
        for (const FormularSeed& s : formularSeeds()) {
            q.Append();
            setField(q, "KH_IND1", QString::number(s.group));
            setField(q, "KH_IND2", QString::number(s.position));
            setField(q, "KH_IND3", s.key);
            setField(q, "KH_A1", s.file + QStringLiteral(".rtm"));
            setField(q, "KH_A2", QStringLiteral("Report ") + s.name);
            setField(q, "KH_A6", s.name);
            q.Post();
        }
        // After the appends the cursor stands on the last form, so it goes back to the start as
        // after a normal opening.
        q.First();
    });
}

// Rebuilds the in-memory form list. Closing and reopening forces a fresh read and, on an empty
// table, runs seedFormulare first, so the loop already sees the starting forms. The old list is
// dropped at the beginning, so after an error it is not restored.
void TDMBASIS::LadeDruckFormulare()
{
    withTag(QStringLiteral("DBA-(2) "), [this] {
        DruckFormulare.clear();
        Qy_B_Formulare.Close();
        Qy_B_Formulare.Open();
        try {
            int index = 0;
            for (Qy_B_Formulare.First(); !Qy_B_Formulare.Eof(); Qy_B_Formulare.Next()) {
                DruckFormularRecord r;
                // The index is the position in KH_INC order, counted from 0, and not a number
                // stored in the table.
                r.index = index++;
                r.key = Qy_B_Formulare.FieldByName(QStringLiteral("KH_IND3")).asString();
                r.title = Qy_B_Formulare.FieldByName(QStringLiteral("KH_A2")).asString();
                r.fileName = Qy_B_Formulare.FieldByName(QStringLiteral("KH_A1")).asString();
                r.printer = Qy_B_Formulare.FieldByName(QStringLiteral("KH_A3")).asString();
                r.copies = int(Qy_B_Formulare.FieldByName(QStringLiteral("KH_I3")).asInteger());
                DruckFormulare.push_back(r);
            }
        } catch (...) {
            // The query is closed on the error path too, so a failed read does not leave it open;
            // the error itself goes on to the caller.
            Qy_B_Formulare.Close();
            throw;
        }
        Qy_B_Formulare.Close();
    });
}

// Searches the loaded copy and not the table, so LadeDruckFormulare has to run first and again
// after forms were changed.
void TDMBASIS::GetDruckFormular(const QString& key, DruckFormularRecord& formular) const
{
    formular = findDruckFormular(DruckFormulare, key);
}

// Prepares a report for the form with this key and answers whether it is ready. The checks run
// from the form list to the file on disk, and the report is not touched until they have passed, so
// a false from them leaves its former settings in place.
bool TDMBASIS::LadeDruckReport(const QString& key, kh::report::Report& report, bool druckDialog,
                               const QString& device, const QString& reportDirectory, bool cachen)
{
    Q_UNUSED(cachen); // our engine lays out in memory; there is nothing to cache
    return withTag(QStringLiteral("DBA-(4) "), [&]() -> bool {
        DruckFormularRecord f;
        GetDruckFormular(key, f);
        // An empty list means no forms were loaded at all and gets a message; a single form
        // without a file name ends below silently.
        if (DruckFormulare.empty()) {
            showError(QStringLiteral("Formular konnte nicht geladen werden - siehe Basisdaten !"));
            return false;
        }
        if (f.fileName.isEmpty())
            return false;
        // The name comes from the database: like every template name it must
        // stay inside the REPORTS directory.
        const QString path = kh::report::templatePath(reportDirectory, f.fileName);
        if (path.isEmpty()) {
            showError(QStringLiteral("Formulardatei \"%1\" ist kein Dateiname im Reportverzeichnis !").arg(f.fileName));
            return false;
        }
        if (!QFileInfo::exists(path)) {
            showError(QStringLiteral("%1 nicht vorhanden !").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        report.TemplateFile = path;
        report.LoadFromFile(path);
        DruckDialogAnzeigen = druckDialog;
        report.DeviceType = device;
        report.Copies = f.copies;
        // The report knows the default printer as "no name".
        report.PrinterName = f.printer == StandardDrucker ? QString() : f.printer;
        report.DocumentName.clear();
        return true;
    });
}

// Reads the function key texts from the single row of this list, or creates that row with the
// default value lists, where federal states and regions start with the same entries. The new row
// has no key texts, so FTasten is emptied instead of keeping older ones.
void TDMBASIS::openTastatur(DataSet& q)
{
    withTag(QStringLiteral("DBA-(18) "), [&] {
        if (!q.IsEmpty()) {
            FTasten = functionKeyTexts(q.FieldByName(QStringLiteral("KH_M1")).asString());
        } else {
            q.Append();
            setField(q, "KH_M1", QString(""));
            const QString crlf = QStringLiteral("\r\n");
            setField(q, "KH_M2", seedBundeslaender().join(crlf));
            setField(q, "KH_M3", seedBundeslaender().join(crlf));
            setField(q, "KH_M4", seedPosarten().join(crlf));
            setField(q, "KH_M5", seedMengeneinheiten().join(crlf));
            setField(q, "KH_M6", seedReklamationen().join(crlf));
            q.Post();
            FTasten = {};
        }
    });
    // Runs for the existing and the new row alike, after the post, so the lists in memory come
    // from the fields of the row.
    refreshValueLists(q);
}

// Splits the memo fields KH_M2 to KH_M6 of the current row into one list each, replacing the
// former contents. It has to be called again after the row was edited.
void TDMBASIS::refreshValueLists(DataSet& q)
{
    withTag(QStringLiteral("DBA-(20) "), [&] {
        Wertelisten[ListBundeslaender] = memoLines(q.FieldByName(QStringLiteral("KH_M2")).asString());
        Wertelisten[ListRegionen] = memoLines(q.FieldByName(QStringLiteral("KH_M3")).asString());
        Wertelisten[ListPosarten] = memoLines(q.FieldByName(QStringLiteral("KH_M4")).asString());
        Wertelisten[ListMengeneinheiten] = memoLines(q.FieldByName(QStringLiteral("KH_M5")).asString());
        Wertelisten[ListReklamationen] = memoLines(q.FieldByName(QStringLiteral("KH_M6")).asString());
    });
}

// Puts a stored text into the position being edited, but only for type T; in other states or types
// the key has no effect.
void TDMBASIS::TextVorlage(DataSet& positionen, int key)
{
    if (!positionen.isEditing() || positionen.FieldByName(QStringLiteral("BP_POSART")).asString() != u"T")
        return;
    const int slot = functionKeySlot(key);
    if (slot == 0)
        return;
    // Slots count from 1 and 0 means the key has none, so slot 1 reads FTasten[0].
    positionen.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(FTasten[size_t(slot - 1)]);
}

// Collects one field of all rows and leaves the query open or closed as it was found. In a query
// that was already open, the cursor ends up behind the last row.
void TDMBASIS::GetBasisInCB(DataSet& query, QStringList& list, const QString& field)
{
    withTag(QStringLiteral("DBA-(8) "), [&] {
        list.clear();
        const bool wasOpen = query.Active();
        if (!wasOpen)
            query.Open();
        for (query.First(); !query.Eof(); query.Next())
            list << query.FieldByName(field).asString();
        if (!wasOpen)
            query.Close();
    });
}

// Works on the copies made by refreshValueLists, so the row of Qy_B_Tastatur must have been opened
// before.
void TDMBASIS::EinlesenInComponent(QStringList& items, QStringList& values, const QString& listName)
{
    withTag(QStringLiteral("DBA-(16) "), [&] { splitValueList(Wertelisten.value(listName), items, values); });
}

void TDMBASIS::openEzStruktur(DataSet& q)
{
    withTag(QStringLiteral("DBA-(26) "), [&] {
        if (q.IsEmpty()) {
            q.Append();
            q.Post();
        }
    });
    // Runs after a missing row was added, so there is a current row in either case. Field KH_M1
    // fills blocks[0] and KH_M4 fills blocks[3].
    withTag(QStringLiteral("DBA-(28) "), [&] {
        for (int b = 1; b <= 4; ++b)
            parseEzBlock(b, q.FieldByName(QStringLiteral("KH_M%1").arg(b)).asString(), EZStruktur.blocks[size_t(b - 1)]);
    });
}

// Reads the mail row into a local record and stores it in Mail only when complete, so an error on
// the way leaves the former settings. The row appended to an empty list passes postMail, which
// skips its null password.
void TDMBASIS::openMail(DataSet& q)
{
    if (q.IsEmpty()) {
        q.Append();
        q.Post();
    }
    MailEinstellungen m;
    const auto text = [&q](const char* f) { return q.FieldByName(QString::fromLatin1(f)).asString(); };
    m.absender = text("KH_A1").left(100);
    m.anzeigename = text("KH_A2").left(100);
    m.antwortAn = text("KH_A3").left(100);
    m.server = text("KH_A4").left(100);
    // User name and password are taken whole: providers' log-ins are longer than ten characters.
    m.benutzer = text("KH_A5");
    // A password whose key is gone (another installation, a lost key file)
    // cannot be read; the row still opens, so that a new one can be entered.
    try {
        m.passwort = revealMailPassword(text("KH_A6"), SchluesselDatei);
    } catch (const std::exception&) {
        m.passwort.clear();
    }
    m.versandart = int(q.FieldByName(QStringLiteral("KH_I1")).asInteger());
    m.port = int(q.FieldByName(QStringLiteral("KH_I2")).asInteger());
    m.authentifizierung = q.FieldByName(QStringLiteral("KH_L1")).asBoolean();
    Mail = m;
    // The callback is optional; when set, it receives the same values that Mail now holds.
    if (MailUebernehmen)
        MailUebernehmen(m);
}

// Protects a newly typed password just before it is stored. One that is already protected stays as
// it is, since protecting it again on each post would make openMail reveal the protected text and
// not the password.
void TDMBASIS::postMail(DataSet& q)
{
    kh::db::Field& pw = q.FieldByName(QStringLiteral("KH_A6"));
    if (!pw.isNull() && !isProtectedMailPassword(pw.asString()))
        pw.setValue(protectMailPassword(pw.asString(), SchluesselDatei));
}

} // namespace kh
