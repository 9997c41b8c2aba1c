/*
 * Drives the turnover window for customers or suppliers: an address grid, its documents within a
 * period and, if ticked, the lines of a document. One class serves both cases, and m_kunden, fixed
 * at construction, picks the tables, columns, captions and error tags. The first FormActivate sets
 * the period, hands it to the module and then opens the tables; FormClose has the module close
 * them again. Searching and the navigation buttons move the current record of the address table
 * held by m_module. The pick list, document info and printing are callbacks, and an unset one
 * turns its action into a no-op.
 */
#include "stock/lists/ui/TFrm_KundenUmsatz.h"

#include "stock/lists/TDMKLUMSATZ.h"
#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// The button belongs to its Qt parent, so callers neither keep it for deletion nor delete it.
QToolButton* knopf(QWidget* parent, const QString& text, const QString& hint = {})
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

AdressUmsatzForm::AdressUmsatzForm(TDMKLUMSATZ& module, bool kunden, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_kunden(kunden)
{
    setObjectName(kunden ? QStringLiteral("Frm_KundenUmsatz") : QStringLiteral("Frm_UmsatzLieferanten"));
    setWindowTitle(kunden ? QStringLiteral("Kundenumsatz") : QStringLiteral("Lieferantenumsatz"));
    DesignWidth = 750;
    DesignHeight = 505;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_Drucken = knopf(Client, QStringLiteral("Drucken"));
    SB_Update = knopf(Client, QStringLiteral("Ansicht aktualisieren"));
    NavFirst = knopf(Client, QStringLiteral("|<"));
    NavPrior = knopf(Client, QStringLiteral("<"));
    NavNext = knopf(Client, QStringLiteral(">"));
    NavLast = knopf(Client, QStringLiteral(">|"));
    for (QToolButton* b : {SB_Drucken, SB_Update, NavFirst, NavPrior, NavNext, NavLast})
        top->addWidget(b);
    top->addStretch();
    all->addLayout(top);

    auto* sel = new QHBoxLayout;
    sel->addWidget(new QLabel(kunden ? QStringLiteral("Kunden suchen") : QStringLiteral("Su&chen nach Nummer"), Client));
    // Only a preset text: no search runs until Enter is pressed or the pick list returns a number.
    Ed_SuchFeld = new QLineEdit(kunden ? QStringLiteral("10000") : QStringLiteral("70000"), Client);
    Ed_SuchFeldButton = knopf(Client, QStringLiteral("..."));
    sel->addWidget(Ed_SuchFeld);
    sel->addWidget(Ed_SuchFeldButton);
    sel->addWidget(new QLabel(QStringLiteral("von:"), Client));
    DE_VONDATE = new QDateEdit(Client);
    DE_BISDATE = new QDateEdit(Client);
    // The display format also decides what is printed, because SB_DruckenClick passes on text(): 1
    // January 2024 reaches the callback as "01.01.2024".
    for (QDateEdit* d : {DE_VONDATE, DE_BISDATE}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    sel->addWidget(DE_VONDATE);
    sel->addWidget(new QLabel(QStringLiteral("bis:"), Client));
    sel->addWidget(DE_BISDATE);
    Cb_MitPos = new QCheckBox(QStringLiteral("Belegpositionen anzeigen"), Client);
    sel->addWidget(Cb_MitPos);
    sel->addStretch();
    all->addLayout(sel);

    auto* split = new QSplitter(Qt::Vertical, Client);
    // A widget created with the splitter as its parent is added to it at once, so the order of
    // construction is the order from top to bottom: addresses, documents, lines.
    DBG_Adressen = new DBGrid(split);
    DBG_Adressen->setObjectName(kunden ? QStringLiteral("DBG_KUNDEN") : QStringLiteral("DBG_LIEFER"));
    // Table and column list must change together, since the field names differ by prefix (KD_ for
    // customers, LI_ for suppliers).
    DBG_Adressen->setModel(kunden ? columnsModel(module.Tb_Kunden, this,
                                                 {{"KD_NUMMER", "Kd-Nummer"}, {"KD_NAME1", "Kundenname"}, {"KD_NAME2", "Kundenname"},
                                                  {"KD_PLZ", "PLZ"}, {"KD_ORT", "ORT"}, {"KD_STRASSE", "Strasse"}})
                                  : columnsModel(module.Tb_Lieferant, this,
                                                 {{"LI_NUMMER", "Liefer-Nr."}, {"LI_NAME1", "Lieferantenname"},
                                                  {"LI_NAME2", "Lieferantenname"}, {"LI_PLZ", "PLZ"}, {"LI_ORT", "Ort"},
                                                  {"LI_STRASSE", "Strasse"}}));
    DBG_BELEGE = new DBGrid(split);
    DBG_BELEGE->setObjectName(QStringLiteral("DBG_BELEGE"));
    // One column list serves both kinds here, so whatever belege() returns must have these BE_
    // fields for customers and suppliers alike.
    DBG_BELEGE->setModel(columnsModel(module.belege(kunden), this,
                                      {{"BE_BELEGART", "Art"}, {"BE_NUMMER", "Beleg-Nr."}, {"BE_DATUM", "Belegdatum"},
                                       {"BE_LIEFDAT", "Lieferdatum"}, {"BE_NEWERT", "Nettowert"}, {"BE_STGESAMT", "Steuer"},
                                       {"BE_BRWERT", "Bruttowert"}, {"BE_WAEHRBEZ", "W"}, {"BE_WAEHRFAKT", "Kurs"}}));
    DBG_Positionen = new DBGrid(split);
    DBG_Positionen->setObjectName(kunden ? QStringLiteral("DBG_BelegPosKd") : QStringLiteral("DBG_BelegPos"));
    DBG_Positionen->setToolTip(QStringLiteral("Zeigt alle Positionen zum aktuellen Beleg"));
    DBG_Positionen->setModel(kunden ? columnsModel(module.Tb_BelegPosKunde, this,
                                                   {{"BP_LIEFDAT", "Lieferdatum"}, {"BP_HAUPTARTIKEL", "Artikel"},
                                                    {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "K.-Anzahl"},
                                                    {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "E-Preis"}, {"BP_NETTO", "Gesamt"}})
                                    : columnsModel(module.Tb_BelegPosLief, this,
                                                   {{"BP_LIEFDAT", "Lieferdatum"}, {"BP_HAUPTARTIKEL", "Art.-Nummer"},
                                                    {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "Kart./Anz."},
                                                    {"BP_ST_KG", "St./Kg"}, {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "E.-Preis"},
                                                    {"BP_NETTO", "Gesamt"}}));
    // toggled fires only on a change, so the hidden state that matches the unticked box has to be
    // set by hand.
    DBG_Positionen->setVisible(false);
    all->addWidget(split, 1);

    // The slot copies the member pointer step, because the parameters of nav are gone by the time
    // of a click. The address table is asked for at each click rather than remembered.
    const auto nav = [this](QToolButton* b, void (kh::db::DataSet::*step)()) {
        connect(b, &QToolButton::clicked, this, [this, step] {
            runTagged(tag(10), [&] { (m_module.adressen(m_kunden).*step)(); });
        });
    };
    nav(NavFirst, &kh::db::DataSet::First);
    nav(NavPrior, &kh::db::DataSet::Prior);
    nav(NavNext, &kh::db::DataSet::Next);
    nav(NavLast, &kh::db::DataSet::Last);
    connect(SB_Update, &QToolButton::clicked, this, [this] { runTagged(tag(3), [&] { SB_UpdateClick(); }); });
    connect(SB_Drucken, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("UK-(61) "), [&] { SB_DruckenClick(); }); });
    connect(Cb_MitPos, &QCheckBox::toggled, DBG_Positionen, &QWidget::setVisible);
    connect(Ed_SuchFeldButton, &QToolButton::clicked, this, [this] {
        runTagged(m_kunden ? QStringLiteral("UK-(20)") : QStringLiteral("UL-(20)"), [&] { Ed_SuchFeldButtonClick(); });
    });
    // The clicked cell is not evaluated; the handler reads the current record of the document
    // table.
    connect(DBG_BELEGE, &QAbstractItemView::doubleClicked, this, [this] {
        runTagged(tag(3), [&] { DBG_BELEGEDblClick(); });
    });
}

AdressUmsatzForm::~AdressUmsatzForm() = default;

// Builds the error tag from the window kind and a number: tag(10) gives "UK-(10) " for customers
// and "UL-(10) " for suppliers.
QString AdressUmsatzForm::tag(int n) const
{
    return (m_kunden ? QStringLiteral("UK-(%1) ") : QStringLiteral("UL-(%1) ")).arg(n);
}

void AdressUmsatzForm::FormActivate()
{
    TFrm_Standard::FormActivate();
    // The period is preset once: coming back from the document info, the
    // print dialog or a pick list keeps what the user set.
    if (m_activated)
        return;
    // Set before the work starts, so a failure below does not make the next activation preset the
    // period again.
    m_activated = true;
    runTagged(m_kunden ? QStringLiteral("UK-(3) ") : QStringLiteral("UL-(2) "), [&] {
        const int year = QDate::currentDate().year();
        // The preset is the whole current calendar year: in 2024 it runs from 01.01.2024 to
        // 31.12.2024.
        DE_VONDATE->setDate(QDate(year, 1, 1));
        DE_BISDATE->setDate(QDate(year, 12, 31));
        // The period has to reach the module before the tables are opened, otherwise they would
        // open without the dates shown in the window.
        Filtersetzen();
        m_module.oeffnen(m_kunden);
        InitFormular(this);
    });
}

void AdressUmsatzForm::FormClose()
{
    runTagged(m_kunden ? QStringLiteral("UK-(4) ") : QStringLiteral("UL-(5) "), [&] { m_module.schliessen(m_kunden); });
    TFrm_Standard::FormClose();
}

// Returns true for a key used up here, which keeps it from the base class. The special keys count
// only while the search field has the focus; elsewhere the base class gets them.
bool AdressUmsatzForm::FormKeyPress(QKeyEvent* event)
{
    if (Ed_SuchFeld->hasFocus()) {
        kh::db::Table& a = m_module.adressen(m_kunden);
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runTagged(m_kunden ? QStringLiteral("UK-(20)") : QStringLiteral("UL-(20)"), [&] { suchen(); });
            // Puts the cursor back so that the next number can be typed straight away, whether or
            // not the last one was found.
            Ed_SuchFeld->setFocus();
            return true;
        // Page Up and Page Down jump to the first and last address, not by a screenful; the arrow
        // keys move by one record.
        case Qt::Key_PageUp: runTagged(tag(10), [&] { a.First(); }); return true;
        case Qt::Key_PageDown: runTagged(tag(10), [&] { a.Last(); }); return true;
        case Qt::Key_Up: runTagged(tag(10), [&] { a.Prior(); }); return true;
        case Qt::Key_Down: runTagged(tag(10), [&] { a.Next(); }); return true;
        // Going through click() gives F4 the same handler and tag as the mouse.
        case Qt::Key_F4: Ed_SuchFeldButton->click(); return true;
        default: break;
        }
    }
    return TFrm_Standard::FormKeyPress(event);
}

void AdressUmsatzForm::Filtersetzen()
{
    m_module.Filtersetzen(m_kunden, DE_VONDATE->date(), DE_BISDATE->date());
}

// The new period must be set first, because Refresh then reads the documents again under it.
void AdressUmsatzForm::SB_UpdateClick()
{
    Filtersetzen();
    m_module.belege(m_kunden).Refresh();
}

// Reads the number from the search field, so a caller with another source must write it there
// first. " 10000 " is trimmed and searched as 10000, an empty field returns false quietly, and
// "10a" throws.
bool AdressUmsatzForm::suchen()
{
    const QString t = Ed_SuchFeld->text().trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qint64 nr = t.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' ist keine gültige Zahl").arg(t).toStdString());
    kh::db::Table& a = m_module.adressen(m_kunden);
    // A closed table gives the same false as a number that is not found.
    if (!a.Active())
        return false;
    return a.Locate(m_kunden ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"), nr);
}

void AdressUmsatzForm::Ed_SuchFeldButtonClick()
{
    if (!Suche) return;
    const QVariant v = Suche();
    // A null result means nothing was picked; the text and the current address then stay as they
    // are.
    if (v.isNull()) return;
    Ed_SuchFeld->setText(v.toString());
    suchen();
}

void AdressUmsatzForm::DBG_BELEGEDblClick()
{
    kh::db::Table& b = m_module.belege(m_kunden);
    if (!BelegInfo || !b.Active() || b.IsEmpty())
        return;
    // Number alone is not the whole key: the info window also gets the marker and the document
    // type of the current record.
    BelegInfo(b.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(), b.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
              b.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
}

void AdressUmsatzForm::SB_DruckenClick()
{
    if (Drucken)
        Drucken(m_module, m_kunden, DE_VONDATE->text(), DE_BISDATE->text());
}

} // namespace kh
