// A clerk's day in the main program, on both engines, on a tenant holding
// the demo sample, worked by keys in each sales line grid as one chain: the
// menu key opens the delivery notes, a new note takes the customer by number,
// a line of a lot article takes the lot chosen in the article search, and the
// deposit line comes by itself; the note is printed with the archive on. The
// collective run invoices the note, the payments window books the invoice
// paid in two parts, and a second customer's invoice left open past its due
// date gets its dunning letter and level. After each step the lot's sales and
// stock, the article stock, the customer's deposit account, the open amount
// and the archive's files are what the step leaves.
#include "program/DemoTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/db/MemTable.h"
#include "documentflow/TDMOP.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/ui/TFrm_Mahnung.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/ui/TFrm_ZahlMaske.h"
#include "documentflow/ui/TFrm_Zahlungen.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"

#include <cmath>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace kh;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

// What a note leaves behind, read back from the tables.
struct Stand
{
    double partieVerkauft = 0;   // PA_VKKOLLI of the lot
    double partieBestand = 0;    // PA_BESTAND of the lot
    double artikelBestand = 0;   // AR_BESTAND of the article
    double pfandkonto = 0;       // the customer's balance of crates
};

class ProgramDailyWalk : public test::ProgramWindowsTest
{
protected:
    ProgramDailyWalk() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        QStringList protocol;
        ASSERT_NO_THROW(fillDemoSample(*dm, &protocol)) << protocol.join(u'\n').toStdString();
        // The views a made tenant has: the customer's account and the open items.
        test::createViews(db(), {QStringLiteral("AABELEG"), QStringLiteral("OPLISTE")});
        // Lot management with the lot chosen in the article search; the deposit
        // line of an article line comes by itself.
        optionOn(dm->Parameter.ekOptionen, 4);
        optionOn(dm->Parameter.vkOptionen, 50);
        optionOn(dm->Parameter.vkOptionen, 9);
    }

    static void optionOn(QString& options, int n)
    {
        options = options.leftJustified(n, u'0');
        options[n - 1] = u'1';
    }
    static void option(QString& options, int n, bool on)
    {
        options = options.leftJustified(n, u'0');
        options[n - 1] = on ? u'1' : u'0';
    }
    // A number or an amount read as a number (an amount comes as Currency).
    double number(const QString& sql, const QVariantList& params = {})
    {
        const QVariant v = db().selectValue(sql, params);
        if (v.typeId() == qMetaTypeId<kh::Currency>())
            return v.value<kh::Currency>().toDouble();
        return v.toDouble();
    }
    Stand stand(qint64 partie, const QString& artikel, qint64 kunde)
    {
        Stand s;
        s.partieVerkauft = number(QStringLiteral("SELECT PA_VKKOLLI FROM PARTIE WHERE PA_NUMMER = ?"), {partie});
        s.partieBestand = number(QStringLiteral("SELECT PA_BESTAND FROM PARTIE WHERE PA_NUMMER = ?"), {partie});
        s.artikelBestand = number(QStringLiteral("SELECT COALESCE(SUM(AR_BESTAND), 0) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"),
                                  {artikel});
        s.pfandkonto = number(QStringLiteral("SELECT COALESCE(SUM(AA_BESTAND), 0) FROM ADRARTIKEL WHERE AA_ART = 'P' "
                                             "AND AA_ADRNR = ? AND AA_HARTNR = ?"),
                              {kunde, QString::number(demo::Kiste)});
        return s;
    }
    // Keys go to the focused control. A closed box or search leaves no window
    // active on the offscreen platform (there is no window manager), so the
    // window under it is activated again first.
    static QWidget* fokus(QWidget& fenster)
    {
        if (!QApplication::focusWidget()) {
            QWidget* oben = QApplication::activeModalWidget();
            QApplication::setActiveWindow(oben ? oben : &fenster);
            QTest::qWait(2);
        }
        return QApplication::focusWidget();
    }
    void taste(QWidget& fenster, int key, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QWidget* ziel = fokus(fenster);
        QTest::keyClick(ziel ? ziel : &fenster, Qt::Key(key), mod);
        QTest::qWait(2);
        fokus(fenster);
    }
    void tippen(QWidget& fenster, const QString& text)
    {
        for (const QChar c : text) {
            QWidget* ziel = fokus(fenster);
            ASSERT_TRUE(ziel) << "no focus to type " << text.toStdString() << " into; "
                              << errors.join(u'|').toStdString();
            typeText(ziel, QString(c));
            QTest::qWait(1);
        }
    }
    static QString spalte(TFrm_VKBeleg& form)
    {
        const QModelIndex i = form.DBG_Belegpos->currentIndex();
        return form.DBG_Belegpos->model()->headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString();
    }
    static bool imGrid(TFrm_VKBeleg& form)
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == form.DBG_Belegpos || form.DBG_Belegpos->isAncestorOf(f));
    }
    // Enter in the grid until the cursor stands on the column of field.
    void enterBis(TFrm_VKBeleg& form, const char* field)
    {
        for (int i = 0; i < 25 && spalte(form) != QLatin1String(field); ++i) {
            taste(form, Qt::Key_Return);
            ASSERT_TRUE(imGrid(form)) << "Enter left the grid at " << i;
        }
        ASSERT_EQ(spalte(form).toStdString(), field);
    }
    // Opens the menu entry by its key on the menu window; steps run in the window it opens.
    template<class Window>
    void perTaste(int key, Qt::KeyboardModifiers mod, const std::function<void(Window&)>& steps)
    {
        bool gesehen = false;
        whenShown<Window>([&](Window& w) {
            gesehen = true;
            steps(w);
            w.close();
        });
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QTest::keyClick(menu.get(), Qt::Key(key), mod);
        EXPECT_TRUE(gesehen) << "no window on key " << key;
    }

    // A delivery note for kunde typed by keys: a line of the lot article with
    // the lot chosen in the search, colli typed; the deposit line comes by
    // itself. Answers its number.
    qint64 lieferschein(bool erweitert, qint64 kunde, const QString& artikel, qint64 partie, int kolli)
    {
        qint64 nummer = 0;
        perTaste<TFrm_VKBeleg>(Qt::Key_F10, Qt::NoModifier, [&](TFrm_VKBeleg& form) {
            // Offscreen, no window manager activates the window; its activation comes from here.
            QApplication::setActiveWindow(&form);
            form.FormActivate();
            QTest::qWait(5);
            ASSERT_EQ(form.DBG_Belegpos->objectName(), erweitert ? "DGR_Belegposneu" : "DGR_Belegpos");
            // No delivery note yet: "NEU" has the focus and Enter presses it; the
            // question whether to make a new document is answered yes.
            ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.Bt_NeuerBeleg));
            taste(form, Qt::Key_Return);
            ASSERT_EQ(DMBelegVK->TB_BelegVK.State(), kh::db::DataSetState::Insert)
                << prompts.texts.join(u'|').toStdString() << " focus "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            ASSERT_EQ(QApplication::focusWidget(), form.Ed_Kunde);
            tippen(form, QString::number(kunde));
            // Enter moves on through the header into the line grid.
            for (int i = 0; i < 15 && !imGrid(form); ++i)
                taste(form, Qt::Key_Return);
            ASSERT_TRUE(imGrid(form)) << (QApplication::focusWidget()
                                              ? QApplication::focusWidget()->objectName().toStdString()
                                              : "no focus");
            EXPECT_EQ(DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger(), kunde);
            nummer = DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
            ASSERT_EQ(spalte(form).toStdString(), "BP_POSART");

            // "A", Enter: the article search; the number typed, Enter to the lots, Enter on the lot.
            whenShown<TFrm_Hauptsuche>([artikel, partie](TFrm_Hauptsuche& s) {
                QApplication::setActiveWindow(&s);
                QTest::qWait(2);
                typeText(s.Ed_Suchfeld, artikel);
                QTest::keyClick(s.Ed_Suchfeld, Qt::Key_Return);
                ASSERT_TRUE(s.PartieGrid);
                ASSERT_TRUE(s.PartieGrid->hasFocus())
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
                    << " lots " << DMBelegVK->TB_PA.RecordCount();
                // The article's lots, the chosen one current (the demo has one per article).
                EXPECT_EQ(DMBelegVK->TB_PA.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), partie);
                QTest::keyClick(s.PartieGrid, Qt::Key_Return);
            });
            tippen(form, QStringLiteral("A"));
            taste(form, Qt::Key_Return);
            if (erweitert) {
                // The extended grid looks the article up when its empty number column is left.
                ASSERT_EQ(spalte(form).toStdString(), "BP_HAUPTARTIKEL");
                taste(form, Qt::Key_Return);
            }
            kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
            EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed(), artikel);
            EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_PARTIE")).asInteger(), partie);
            enterBis(form, "BP_KART_ANZAHL");
            tippen(form, QString::number(kolli));
            enterBis(form, "BP_GESAMT");
            taste(form, Qt::Key_Return);
            // Posted with its deposit line; Esc ends the entry.
            for (int i = 0; i < 2 && QApplication::focusWidget() != form.Ed_Nummer; ++i)
                taste(form, Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), form.Ed_Nummer);
        });
        return nummer;
    }

    // Opens the menu entry by its key on the menu window and runs steps in
    // the window it opens, from the window's own loop (its activation shows
    // notices first; they are read and closed like the clerk does).
    template<class Window>
    void perTasteModal(int key, Qt::KeyboardModifiers mod, const std::function<void(Window&)>& steps)
    {
        bool gesehen = false;
        QTimer hinweise;
        hinweise.setInterval(10);
        QObject::connect(&hinweise, &QTimer::timeout, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible() && qobject_cast<TFrm_Hinweis*>(w))
                w->close();
        });
        hinweise.start();
        QTimer waechter;
        waechter.setInterval(10);
        const int ebene = QThread::currentThread()->loopLevel();
        QObject::connect(&waechter, &QTimer::timeout, [&] {
            auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || gesehen || QThread::currentThread()->loopLevel() != ebene + 1)
                return;
            gesehen = true;
            QApplication::setActiveWindow(w);
            steps(*w);
            w->close();
        });
        waechter.start();
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QTest::keyClick(menu.get(), Qt::Key(key), mod);
        EXPECT_TRUE(gesehen) << "no window on key " << key;
    }
    // A button by its key: focus on it, space presses it.
    static void drueck(QAbstractButton* b)
    {
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        QTest::qWait(2);
    }
    double beleg(const char* feld, const char* art, qint64 nummer)
    {
        return number(QStringLiteral("SELECT %1 FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = '%2' "
                                     "AND BE_NUMMER = ?").arg(QLatin1String(feld), QLatin1String(art)),
                      {nummer});
    }

    // The collective run (F12) for kunde with all its notes, the invoices
    // dated datum; answers the invoice made.
    qint64 sammelrechnung(qint64 kunde, const QDate& datum = QDate::currentDate());
    // A payment of betrag typed in the payments window (Ctrl+F12) on the open item rechnung.
    void zahlung(qint64 kunde, qint64 rechnung, const QString& betrag);

    // A note of a lot article typed in one grid, its lines checked; answers
    // its number and the quantity its article line booked (0 on failure).
    std::pair<qint64, double> lieferscheinPruefen(bool erweitert, qint64 kunde, const QString& artikel, int kolli);
    // The note printed from its window (F10, number, "Drucken", "Drucken").
    void drucken(qint64 lieferschein);
    // "Mahnung" in the payments window for kunde, its level raised; the
    // invoices of the letter.
    QList<qint64> mahnen(qint64 kunde);

    // What the day has left for a customer and the lot article it bought.
    struct Tag
    {
        Stand ware;
        double offen = 0;        // BE_OP of the customer's open sales items
        QStringList archiv;      // the files of the tenant's archive
    };
    Tag tag(qint64 partie, const QString& artikel, qint64 kunde)
    {
        Tag t;
        t.ware = stand(partie, artikel, kunde);
        t.offen = number(QStringLiteral("SELECT COALESCE(SUM(BE_OP), 0) FROM OPLISTE WHERE BE_KENNZEICHEN = 'V' "
                                        "AND BE_ADRESSNR = ?"),
                         {kunde});
        t.archiv = QDir(dm->ArchivVerzeichnis).entryList(QDir::Files, QDir::Name);
        return t;
    }
    static void pruefen(const char* schritt, const Tag& ist, const Tag& soll)
    {
        SCOPED_TRACE(schritt);
        EXPECT_DOUBLE_EQ(ist.ware.partieVerkauft, soll.ware.partieVerkauft) << "lot sold";
        EXPECT_DOUBLE_EQ(ist.ware.partieBestand, soll.ware.partieBestand) << "lot stock";
        EXPECT_DOUBLE_EQ(ist.ware.artikelBestand, soll.ware.artikelBestand) << "article stock";
        EXPECT_DOUBLE_EQ(ist.ware.pfandkonto, soll.ware.pfandkonto) << "deposit account";
        EXPECT_NEAR(ist.offen, soll.offen, 0.005) << "open amount";
        EXPECT_EQ(ist.archiv, soll.archiv) << "archive";
    }
    void tagesablauf(bool erweitert);

};

} // namespace

// A note of a lot article typed in one grid, and its lines.
std::pair<qint64, double> ProgramDailyWalk::lieferscheinPruefen(bool erweitert, qint64 kunde, const QString& artikel,
                                                               int kolli)
{
    option(dm->Parameter.stOptionen, 33, erweitert);
    const qint64 partie = qint64(number(QStringLiteral("SELECT PA_NUMMER FROM PARTIE WHERE PA_ARTIKEL = ?"), {artikel}));
    EXPECT_GT(partie, 0);
    const qint64 ls = lieferschein(erweitert, kunde, artikel, partie, kolli);
    if (HasFatalFailure() || ls <= 0) {
        ADD_FAILURE() << "no delivery note";
        return {0, 0};
    }
    // The article line with its lot and, right after it, the deposit line of its crates.
    kh::db::Rows zeilen = db().select(QStringLiteral("SELECT BP_POSART, BP_HAUPTARTIKEL, BP_PARTIE, BP_KART_ANZAHL, BP_LMENGE "
                                                     "FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'L' "
                                                     "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR"),
                                      {ls});
    if (!zeilen.next()) {
        ADD_FAILURE() << "the note has no lines";
        return {0, 0};
    }
    EXPECT_EQ(zeilen.value(0).toString().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(zeilen.value(1).toString().trimmed(), artikel);
    EXPECT_EQ(zeilen.value(2).toLongLong(), partie);
    EXPECT_DOUBLE_EQ(zeilen.value(3).toDouble(), kolli);
    const double menge = zeilen.value(4).toDouble();
    EXPECT_GT(menge, 0);
    EXPECT_TRUE(zeilen.next()) << "no deposit line";
    EXPECT_EQ(zeilen.value(0).toString().trimmed(), QStringLiteral("P"));
    EXPECT_EQ(zeilen.value(1).toString().trimmed(), QString::number(demo::Kiste));
    EXPECT_DOUBLE_EQ(zeilen.value(3).toDouble(), kolli);
    EXPECT_FALSE(zeilen.next());
    zeilen = kh::db::Rows();
    // The stored header carries the totals of its lines.
    const double netto = beleg("BE_NETTO", "L", ls);
    EXPECT_GT(netto, 0);
    EXPECT_GT(beleg("BE_BRUTTO", "L", ls), netto);
    return {ls, menge};
}

void ProgramDailyWalk::drucken(qint64 ls)
{
    bool dialog = false;
    perTaste<TFrm_VKBeleg>(Qt::Key_F10, Qt::NoModifier, [&](TFrm_VKBeleg& form) {
        QApplication::setActiveWindow(&form);
        form.FormActivate();
        QTest::qWait(5);
        // The number field (clicked) holds the last number: typed over.
        form.Ed_Nummer->setFocus();
        taste(form, Qt::Key_A, Qt::ControlModifier);
        tippen(form, QString::number(ls));
        taste(form, Qt::Key_Return);
        ASSERT_EQ(DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), ls);
        whenShown<TFrm_Standarddruck>([&](TFrm_Standarddruck& d) {
            dialog = true;
            QApplication::setActiveWindow(&d);
            QTest::qWait(2);
            drueck(d.BB_Start);
            if (d.isVisible())
                d.close();
        });
        // "Drucken" by its button: its mnemonic Alt+D does not arrive through
        // the offscreen platform's shortcut map in this walk.
        ASSERT_TRUE(form.Bt_Drucken->isEnabled());
        drueck(form.Bt_Drucken);
    });
    EXPECT_TRUE(dialog) << prompts.texts.join(u'|').toStdString();
}

QList<qint64> ProgramDailyWalk::mahnen(qint64 kunde)
{
    // The payments window lists what is due up to today; "Mahnung" makes the
    // letter of the customer's items, "Mahnstufe setzen" raises its level.
    QList<qint64> gemahnt;
    perTasteModal<TFrm_Zahlungen>(Qt::Key_F12, Qt::ControlModifier, [&](TFrm_Zahlungen& w) {
        w.FormActivate();
        QTest::qWait(5);
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.Ed_Suchen));
        tippen(w, QString::number(kunde));
        taste(w, Qt::Key_Return);
        ASSERT_EQ(w.Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), kunde);
        bool gesehen = false;
        test::whenModalWindowShows([&](QWidget& fenster) {
            auto* mahnung = qobject_cast<TFrm_Mahnung*>(&fenster);
            if (!mahnung) {
                fenster.close();
                return;
            }
            gesehen = true;
            QApplication::setActiveWindow(mahnung);
            QTest::qWait(2);
            db::MemTable& liste = DMOP->MD_MAHNUNG;
            for (liste.First(); !liste.Eof(); liste.Next())
                gemahnt << liste.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
            drueck(mahnung->BT_Mahnstufe);
            drueck(mahnung->BT_Schliessen);
            if (mahnung->isVisible())
                mahnung->close();
        });
        drueck(w.BT_Mahnung);
        EXPECT_TRUE(gesehen) << prompts.texts.join(u'|').toStdString();
    });
    return gemahnt;
}

qint64 ProgramDailyWalk::sammelrechnung(qint64 kunde, const QDate& datum)
{
    const QString suchname = db().selectValue(QStringLiteral("SELECT KD_SUCHNAME FROM KUNDEN WHERE KD_NUMMER = ?"), {kunde})
                                 .toString()
                                 .trimmed();
    QStringList gemacht;
    perTasteModal<TFrm_Sammelrechnung>(Qt::Key_F12, Qt::NoModifier, [&](TFrm_Sammelrechnung& w) {
        w.FormActivate();
        QTest::qWait(5);
        // The customers of collective invoices, the current one, all its notes.
        drueck(w.Faelligkeit->button(4));
        drueck(w.Auswahl->button(0));
        drueck(w.BelegArt->button(1));
        // The invoice date typed over today's.
        if (datum != w.DE_BELEGDATUM->date()) {
            // Tabbed into, the field's day is selected; a full day or month goes on to the next part.
            QApplication::setActiveWindow(&w);
            w.DE_BELEGDATUM->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(w.DE_BELEGDATUM, datum.toString(QStringLiteral("ddMMyyyy")));
            EXPECT_EQ(w.DE_BELEGDATUM->date(), datum) << w.DE_BELEGDATUM->text().toStdString();
        }
        // The search name typed moves the customer list to the customer (the
        // field is reached by a click: the window's tab order starts on the buttons).
        w.Ed_Suchen->setFocus();
        tippen(w, suchname);
        ASSERT_EQ(DMSAMMEL->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), kunde);
        // The question whether to start is answered yes.
        drueck(w.SB_Erzeugen);
        for (int i = 0; i < w.LB_Belege->count(); ++i)
            gemacht << w.LB_Belege->item(i)->text();
    });
    // "S-<invoice>/<customer>" for the invoice of the articles and their deposit.
    EXPECT_EQ(gemacht.size(), 1) << gemacht.join(u'|').toStdString() << prompts.texts.join(u'|').toStdString();
    if (gemacht.isEmpty() || !gemacht.first().startsWith(u"S-"))
        return 0;
    return gemacht.first().mid(2).section(u'/', 0, 0).toLongLong();
}

void ProgramDailyWalk::zahlung(qint64 kunde, qint64 rechnung, const QString& betrag)
{
    perTasteModal<TFrm_Zahlungen>(Qt::Key_F12, Qt::ControlModifier, [&](TFrm_Zahlungen& w) {
        w.FormActivate();
        QTest::qWait(5);
        // The customer's number, Enter; the invoice's number, Enter.
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.Ed_Suchen));
        tippen(w, QString::number(kunde));
        taste(w, Qt::Key_Return);
        ASSERT_EQ(w.Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), kunde);
        // The number field of the open items is reached by a click, as is the grid for F5.
        w.Ed_Belegnummer->setFocus();
        tippen(w, QString::number(rechnung));
        taste(w, Qt::Key_Return);
        ASSERT_EQ(w.Belege().FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), rechnung);
        // F5 in the open items books a payment of the current one: the amount
        // typed over the proposed one, "Zahlung buchen", and the question yes.
        bool gebucht = false;
        test::whenModalWindowShows([&](QWidget& fenster) {
            auto* maske = qobject_cast<TFrm_ZahlMaske*>(&fenster);
            if (!maske) {
                fenster.close();
                return;
            }
            QApplication::setActiveWindow(maske);
            QTest::qWait(2);
            auto* feld = maske->findChild<QLineEdit*>(QStringLiteral("DBE_Zahlbetrag"));
            ASSERT_TRUE(feld);
            feld->setFocus();
            QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(feld, betrag);
            QTest::keyClick(feld, Qt::Key_Return);
            drueck(maske->buchenButton());
            gebucht = !maske->isVisible();
            if (!gebucht)
                maske->reject();
        });
        w.DBG_OP->setFocus();
        QTest::keyClick(w.DBG_OP, Qt::Key_F5);
        EXPECT_TRUE(gebucht) << prompts.texts.join(u'|').toStdString();
    });
}


void ProgramDailyWalk::tagesablauf(bool erweitert)
{
    // The printer is replaced: what goes to it is counted, nothing leaves the machine.
    const PrinterAccess drucker = printerAccess();
    int gedruckt = 0;
    printerAccess().printers = [] { return QStringList{QStringLiteral("Laser Lager")}; };
    printerAccess().print = [&](const report::ReportDocument&, const DruckJob&) { ++gedruckt; };
    struct Zurueck
    {
        const PrinterAccess& p;
        ~Zurueck() { printerAccess() = p; }
    } zurueck{drucker};
    // The tenant's print forms; the archive of printed delivery notes is on.
    const QDir reports(dm->ReportVerzeichnis);
    QDir().mkpath(reports.path());
    for (const QString& t : QDir(QStringLiteral(KH_SOURCE_DIR "/data/reports")).entryList({QStringLiteral("*.rtm")}))
        QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + t, reports.filePath(t));
    optionOn(dm->Parameter.vkOptionen, 52);
    // The extended grid with its choice lists: the line kind is chosen in its list by its letter.
    option(dm->Parameter.stOptionen, 34, erweitert);

    const qint64 kunde = demo::ErsterKunde;
    const QString artikel = QStringLiteral("1001");
    const int kolli = 10;
    const qint64 partie = qint64(number(QStringLiteral("SELECT PA_NUMMER FROM PARTIE WHERE PA_ARTIKEL = ?"), {artikel}));
    ASSERT_GT(partie, 0);
    Tag soll = tag(partie, artikel, kunde);

    // 1. The delivery note: the lot and the article give the goods, the
    //    customer's deposit account takes the crates; nothing is open yet.
    const auto [ls, menge] = lieferscheinPruefen(erweitert, kunde, artikel, kolli);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(ls, 0);
    const double brutto = beleg("BE_BRUTTO", "L", ls);
    soll.ware.partieVerkauft += kolli;
    soll.ware.partieBestand -= menge;
    soll.ware.artikelBestand -= menge;
    soll.ware.pfandkonto += kolli;
    pruefen("delivery note", tag(partie, artikel, kunde), soll);

    // 2. Printed: the printer gets it, the archive keeps it as a PDF.
    drucken(ls);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gedruckt, 1) << prompts.texts.join(u'|').toStdString() << errors.join(u'|').toStdString();
    const QString pdf = QStringLiteral("VL_%1.pdf").arg(ls);
    soll.archiv << pdf;
    soll.archiv.sort();
    pruefen("printed note", tag(partie, artikel, kunde), soll);
    QFile archiviert(QDir(dm->ArchivVerzeichnis).filePath(pdf));
    ASSERT_TRUE(archiviert.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archiviert.read(5).startsWith("%PDF-"));

    // 3. The collective invoice takes the note over: its lines move to the
    //    invoice (remembering the note), the note's header goes, the
    //    invoice's amount is open; the goods stay booked once.
    const qint64 re = sammelrechnung(kunde);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(re, 0) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(beleg("BE_BRUTTO", "R", re), brutto);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L' "
                                              "AND BE_NUMMER = ?"), {ls}).toInt(), 0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' "
                                              "AND BP_BELEGNUMMER = ? AND BP_URBELEG = ?"), {re, ls}).toInt(), 2);
    soll.offen = brutto;
    pruefen("collective invoice", tag(partie, artikel, kunde), soll);

    // 4. Paid in two parts: the rest stays open, then nothing.
    const double erste = std::floor(brutto / 2);
    zahlung(kunde, re, QString::number(erste, 'f', 2).replace(u'.', u','));
    ASSERT_FALSE(HasFatalFailure());
    soll.offen = brutto - erste;
    pruefen("first part paid", tag(partie, artikel, kunde), soll);
    zahlung(kunde, re, QString::number(brutto - erste, 'f', 2).replace(u'.', u','));
    ASSERT_FALSE(HasFatalFailure());
    soll.offen = 0;
    pruefen("second part paid", tag(partie, artikel, kunde), soll);
    EXPECT_NEAR(number(QStringLiteral("SELECT SUM(ZA_ZAHLBETRAG) FROM ZAHLUNGEN WHERE ZA_BELEG = ?"), {re}), brutto, 0.005);

    // 5. A second customer's note, invoiced six weeks ago and not paid: past
    //    due today, it is dunned and the customer's level raised.
    const qint64 kunde2 = demo::ErsterKunde + 1;
    const QString artikel2 = QStringLiteral("1002");
    const int kolli2 = 4;
    const qint64 partie2 = qint64(number(QStringLiteral("SELECT PA_NUMMER FROM PARTIE WHERE PA_ARTIKEL = ?"), {artikel2}));
    ASSERT_GT(partie2, 0);
    Tag soll2 = tag(partie2, artikel2, kunde2);
    const auto [ls2, menge2] = lieferscheinPruefen(erweitert, kunde2, artikel2, kolli2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(ls2, 0);
    const double brutto2 = beleg("BE_BRUTTO", "L", ls2);
    soll2.ware.partieVerkauft += kolli2;
    soll2.ware.partieBestand -= menge2;
    soll2.ware.artikelBestand -= menge2;
    soll2.ware.pfandkonto += kolli2;
    pruefen("second delivery note", tag(partie2, artikel2, kunde2), soll2);

    const QDate heute = QDate::currentDate();
    const qint64 re2 = sammelrechnung(kunde2, heute.addDays(-42));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(re2, 0) << errors.join(u'\n').toStdString();
    EXPECT_LT(db().selectValue(QStringLiteral("SELECT BE_FALLDAT FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' "
                                              "AND BE_NUMMER = ?"), {re2}).toDate(),
              heute);
    soll2.offen = brutto2;
    pruefen("second invoice", tag(partie2, artikel2, kunde2), soll2);

    const int stufe = db().selectValue(QStringLiteral("SELECT COALESCE(KD_MAHNSTUFE, 0) FROM KUNDEN WHERE KD_NUMMER = ?"),
                                       {kunde2})
                          .toInt();
    EXPECT_EQ(mahnen(kunde2), QList<qint64>{re2});
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_MAHNSTUFE FROM KUNDEN WHERE KD_NUMMER = ?"), {kunde2}).toInt(),
              stufe + 1);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_MAHNLAST FROM KUNDEN WHERE KD_NUMMER = ?"), {kunde2}).toDate(),
              heute);
    // Dunning books nothing: the invoice stays open, the goods as they were.
    pruefen("dunning", tag(partie2, artikel2, kunde2), soll2);
    // The first customer's day is as it was left.
    pruefen("first customer at the end", tag(partie, artikel, kunde), soll);
    EXPECT_EQ(gedruckt, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramDailyWalk, TheDayByKeysInTheClassicGrid)
{
    tagesablauf(false);
}

TEST_P(ProgramDailyWalk, TheDayByKeysInTheExtendedGrid)
{
    tagesablauf(true);
}

KH_INSTANTIATE_DB_TEST(ProgramDailyWalk);
