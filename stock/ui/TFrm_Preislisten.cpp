/*
 * Lets the user choose articles, price lists and texts and turns the choice into a price list
 * shown in a grid, which can then be printed or exported. The path is: auswahl() reads the widgets
 * into one PreislistenAuswahl, preislisteAufbereiten() fills the query from it, and SB_DatenClick
 * fits the grid's columns to the same selection. Weekly prices change the rows of the list box, so
 * WocheClick and auswahl() have to agree on what each row means. Entries and text histories are
 * loaded on the first activation and saved on closing, through functions supplied from outside.
 */
#include "stock/ui/TFrm_Preislisten.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kh {

// The query is passed in and kept as a reference; navigator and grid model work on it too, so it
// has to outlive the window.
TFrm_Preislisten::TFrm_Preislisten(db::Query& liste, QWidget* parent)
    : TFrm_Standard(parent)
    , m_liste(liste)
{
    setObjectName(QStringLiteral("Frm_Preislisten"));
    DesignHeight = 520;
    DesignWidth = 750;
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Excel = new QPushButton(QStringLiteral("EXCEL-Export"), Client);
    // Stays disabled until SB_DatenClick has prepared a list for the first time.
    SB_Excel->setEnabled(false);
    for (QPushButton* b : {SB_Daten, SB_Drucken, SB_Excel})
        bar->addWidget(b);
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setDataSet(&liste);
    bar->addWidget(Navigator);
    bar->addStretch();
    all->addLayout(bar);

    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    ED_VonArtikel = new QLineEdit(QStringLiteral("0"), Client);
    ED_BisArtikel = new QLineEdit(QStringLiteral("ZZZZZZZ"), Client);
    ED_VonWGR = new QLineEdit(QStringLiteral("0"), Client);
    ED_BisWGR = new QLineEdit(QStringLiteral("99999"), Client);
    // Inside this loop, liste is the name of the search list and hides the constructor's query of
    // the same name.
    for (const auto& [edit, liste] : {std::pair{ED_VonArtikel, "Artikel"}, std::pair{ED_BisArtikel, "Artikel"},
                                      std::pair{ED_VonWGR, "WGR"}, std::pair{ED_BisWGR, "WGR"}}) {
        auto* pick = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Auswahl"), edit);
        pick->setShortcut(Qt::Key_F4);
        // Four fields each have an F4 action. Limiting the shortcut to the field with the focus
        // keeps them apart; with a window-wide shortcut Qt would find F4 ambiguous.
        pick->setShortcutContext(Qt::WidgetShortcut);
        edit->addAction(pick, QLineEdit::TrailingPosition);
        const QString name = QString::fromLatin1(liste);
        // Copied into a plain variable because edit is a structured binding, which a C++17 lambda
        // cannot capture.
        QLineEdit* target = edit;
        connect(pick, &QAction::triggered, this, [this, name, target] {
            QVariant wert;
            // The field changes only when the search reports a choice; without a search function,
            // or when it returns false, the text stays.
            if (Suche && Suche(name, wert))
                target->setText(wert.toString());
        });
    }
    form->addRow(QStringLiteral("Von Artikel-Nr."), ED_VonArtikel);
    form->addRow(QStringLiteral("Bis Artikel-Nr."), ED_BisArtikel);
    form->addRow(QStringLiteral("Von WGR"), ED_VonWGR);
    form->addRow(QStringLiteral("Bis WGR"), ED_BisWGR);
    CB_Sortierung = new QComboBox(Client);
    // The position in this list is what auswahl() hands on as sortierung and what is stored as a
    // setting. Changing the order would give stored settings another meaning.
    CB_Sortierung->addItems({QStringLiteral("Artikelnummer"), QStringLiteral("Warengruppe"), QStringLiteral("Bezeichnung"),
                             QStringLiteral("Herkunft"), QStringLiteral("Selektion")});
    form->addRow(QStringLiteral("Sortierung"), CB_Sortierung);
    CB_NurBestand = new QCheckBox(QStringLiteral("nur mit Bestand"), Client);
    CB_OhneGesperrte = new QCheckBox(QStringLiteral("ohne gesperrte Artikel"), Client);
    CB_OhneGesperrte->setChecked(true);
    form->addRow(CB_NurBestand);
    form->addRow(CB_OhneGesperrte);
    ED_Selektion = new QLineEdit(Client);
    ED_Selektion->setInputMask(QStringLiteral(">a a a a a a a a a a;0;_"));
    // The mask has ten places for letters, turned into capitals, with nine spaces between them: 10
    // + 9 = 19 characters.
    ED_Selektion->setMaxLength(19);
    CB_Absolut = new QCheckBox(QStringLiteral("Selektion nach absoluter Zeichenposition  "), Client);
    form->addRow(QStringLiteral("Selektion"), ED_Selektion);
    form->addRow(CB_Absolut);
    CB_Kopftext = new QComboBox(Client);
    CB_Fusstext = new QComboBox(Client);
    for (QComboBox* box : {CB_Kopftext, CB_Fusstext}) {
        box->setEditable(true);
        // Pressing Enter must not add an entry by itself; zurHistory() does that when editing ends
        // and leaves out blanks and duplicates.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* clear = new QAction(QStringLiteral("Löschen Historyliste"), box);
        box->addAction(clear);
        // The menu entry hangs on either box, but HistoryLoeschen empties the history of both.
        connect(clear, &QAction::triggered, this, &TFrm_Preislisten::HistoryLoeschen);
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] { zurHistory(box); });
    }
    form->addRow(QStringLiteral("Kopftext"), CB_Kopftext);
    form->addRow(QStringLiteral("Fusstext"), CB_Fusstext);
    top->addLayout(form, 1);
    auto* right = new QVBoxLayout;
    LB_Preislisten = new QListWidget(Client);
    LB_Preislisten->setViewMode(QListView::ListMode);
    // Row 0 is the purchase price and row n is price list n. auswahl() and WocheClick count on
    // these positions, not on the texts.
    QStringList entries{QStringLiteral("EK-Preise")};
    for (int i = 1; i <= 10; ++i)
        entries << QStringLiteral("Preisliste %1").arg(i);
    for (const QString& e : entries) {
        auto* item = new QListWidgetItem(e, LB_Preislisten);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    right->addWidget(LB_Preislisten, 1);
    CB_Woche = new QCheckBox(QStringLiteral("Preise aus Wochenpreistabelle drucken"), Client);
    right->addWidget(CB_Woche);
    auto* aend = new QHBoxLayout;
    CB_Aenderung = new QCheckBox(QStringLiteral("Preisanderung seit"), Client);
    CB_Aenderung->setChecked(true);
    DE_Aenderung = new QDateEdit(QDate::currentDate(), Client);
    aend->addWidget(CB_Aenderung);
    aend->addWidget(DE_Aenderung);
    right->addLayout(aend);
    top->addLayout(right, 1);
    all->addLayout(top);
    DBG_Preise = new DBGrid(Client);
    DBG_Preise->setAlternatingRowColors(true);
    // The grid is for viewing only: no edit is started from the view, and the model is set
    // read-only as well.
    DBG_Preise->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* model = new db::DataSetModel(liste, this);
    model->setReadOnly(true);
    DBG_Preise->setModel(model);
    Navigator->keepGridOnCursor(DBG_Preise);
    all->addWidget(DBG_Preise, 1);

    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("PRL-(2) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("PRL-(4) "), [&] { SB_DruckenClick(); }); });
    connect(SB_Excel, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("PRL-(10) "), [&] { SB_ExcelClick(); }); });
    // Uses toggled, so the list box is rebuilt on every change of the tick, whether it comes from
    // the user or from code.
    connect(CB_Woche, &QCheckBox::toggled, this, &TFrm_Preislisten::WocheClick);
}

TFrm_Preislisten::~TFrm_Preislisten() = default;

void TFrm_Preislisten::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    // Later activations, such as after a dialog, end above and leave the user's entries alone. The
    // flag is set before loading, so loading is not tried twice.
    m_aktiviert = true;
    runIgnoringErrors([&] {
        einstellungenLaden();
        InitFormular(this);
    });
}

// The query belongs to the caller, so it is closed here but not destroyed. The settings are taken
// from the widgets, which still exist at this point; the base class closes last.
void TFrm_Preislisten::FormClose()
{
    runIgnoringErrors([&] {
        m_liste.Close();
        einstellungenSpeichern();
    });
    TFrm_Standard::FormClose();
}

// Takes one snapshot of the widgets, so that preparing the data and choosing the columns in
// SB_DatenClick rest on the same values.
PreislistenAuswahl TFrm_Preislisten::auswahl() const
{
    PreislistenAuswahl a;
    a.vonArt = ED_VonArtikel->text();
    a.bisArt = ED_BisArtikel->text();
    a.vonWgr = ED_VonWGR->text();
    a.bisWgr = ED_BisWGR->text();
    a.sortierung = CB_Sortierung->currentIndex();
    a.nurBestand = CB_NurBestand->isChecked();
    a.ohneGesperrte = CB_OhneGesperrte->isChecked();
    a.selektion = ED_Selektion->text();
    a.absolut = CB_Absolut->isChecked();
    a.woche = CB_Woche->isChecked();
    // The weekly table has no "EK-Preise" entry: its first entry is price list 1.
    const int offset = a.woche ? 0 : 1;
    // In weekly mode row 0 is price list 1, so it must not be read as the purchase price.
    a.ek = !a.woche && LB_Preislisten->item(0)->checkState() == Qt::Checked;
    a.listen.fill(false);
    // Both modes end at the same index. "Preisliste 3" is row 3 normally, 3 - 1 = 2, and row 2 in
    // weekly mode, 2 - 0 = 2; either way listen[2] is set. The ten lists fill the indexes 0 to 9.
    for (int i = offset; i < LB_Preislisten->count(); ++i)
        if (LB_Preislisten->item(i)->checkState() == Qt::Checked)
            a.listen[size_t(i - offset)] = true;
    // Weekly mode works with one list, numbered from 1. The first ticked entry wins, so listen[3]
    // gives 4; with nothing ticked it stays at list 1.
    if (a.woche) {
        a.wochenListe = 1;
        for (int i = 0; i < 10; ++i)
            if (a.listen[size_t(i)]) {
                a.wochenListe = i + 1;
                break;
            }
    }
    // The date is filled in only when it is to count. In weekly mode, without the tick or with an
    // invalid date, geaendertSeit keeps its initial value.
    if (!a.woche && CB_Aenderung->isChecked() && DE_Aenderung->date().isValid())
        a.geaendertSeit = DE_Aenderung->date();
    return a;
}

// Prepares the data and then fits the grid to it. A text returned by preislisteAufbereiten() is
// shown as a message and ends the work, leaving titles, column widths and the export button as
// they were.
void TFrm_Preislisten::SB_DatenClick()
{
    const PreislistenAuswahl a = auswahl();
    const QString hinweis = preislisteAufbereiten(m_liste, a);
    if (!hinweis.isEmpty()) {
        showInformation(hinweis);
        return;
    }
    SB_Excel->setEnabled(true);
    // The cast holds because the constructor gave this grid a DataSetModel; a different model
    // there would need a change here.
    auto* model = static_cast<db::DataSetModel*>(DBG_Preise->model());
    for (int c = 0; c < model->columnCount(); ++c) {
        // Model columns and query fields may be numbered differently, so the field name is fetched
        // through the model's mapping before title and visibility are looked up.
        const QString field = m_liste.fields(model->fieldIndexOfColumn(c)).name();
        model->setColumnTitle(field, preislistenTitel(field));
        // Set for each column on every run, to shown as well as to hidden, so a column hidden for
        // the last selection comes back when the new one needs it.
        DBG_Preise->setColumnHidden(c, !preislistenSpalteSichtbar(a, field));
    }
    DBG_Preise->resizeColumnsToContents();
}

void TFrm_Preislisten::SB_DruckenClick()
{
    // The two lists belong together by position: the first name goes with the first text. The
    // texts are those now in the boxes, whether or not they are in the history.
    if (Drucken)
        Drucken(m_liste, {QStringLiteral("Kopftext"), QStringLiteral("Fusstext")},
                {CB_Kopftext->currentText(), CB_Fusstext->currentText()}, QStringLiteral("PL*.rtm"), QStringLiteral("Preisliste"));
}

void TFrm_Preislisten::SB_ExcelClick()
{
    if (!ExcelExport)
        return;
    // Passes the grid and not the query, so the titles and hidden columns set by SB_DatenClick are
    // within reach of the export.
    ExcelExport(DBG_Preise);
}

// Switches the list box between normal and weekly mode. All ticks are cleared first, in both
// directions, so the user chooses anew after a change of mode.
void TFrm_Preislisten::WocheClick()
{
    const bool woche = CB_Woche->isChecked();
    for (int i = 0; i < LB_Preislisten->count(); ++i)
        LB_Preislisten->item(i)->setCheckState(Qt::Unchecked);
    // Without the purchase price row the price lists move up by one, "Preisliste 1" to row 0,
    // which is the offset auswahl() uses. takeItem() gives up ownership of the row, so it has to
    // be deleted here.
    if (woche) {
        // Single choice: ticking one entry clears the others.
        delete LB_Preislisten->takeItem(0);
        CB_NurBestand->setChecked(false);
        CB_NurBestand->setEnabled(false);
        CB_Aenderung->setChecked(false);
        CB_Aenderung->setEnabled(false);
        DE_Aenderung->setEnabled(false);
    } else {
        // Created without the list box as parent, because that would append it at the end; it has
        // to go back to row 0 for the normal numbering to hold.
        auto* item = new QListWidgetItem(QStringLiteral("EK-Preis"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        LB_Preislisten->insertItem(0, item);
        // The stock tick can be used again but stays cleared, while the change filter returns to
        // its starting state, ticked and with today's date.
        CB_NurBestand->setEnabled(true);
        CB_Aenderung->setEnabled(true);
        CB_Aenderung->setChecked(true);
        DE_Aenderung->setEnabled(true);
        DE_Aenderung->setDate(QDate::currentDate());
    }
    // Removed before a possible new connection, so the handler is never attached twice, and normal
    // mode is left without it and allows several ticks.
    disconnect(LB_Preislisten, &QListWidget::itemChanged, this, nullptr);
    if (woche)
        connect(LB_Preislisten, &QListWidget::itemChanged, this, [this](QListWidgetItem* changed) {
            // Clearing a tick needs no action, so the user can also leave the weekly list with
            // nothing ticked.
            if (changed->checkState() != Qt::Checked)
                return;
            // Clearing the other rows would send itemChanged for each ticked one and call this
            // handler again from within itself; the signals are held back until the loop is done.
            const QSignalBlocker block(LB_Preislisten);
            for (int i = 0; i < LB_Preislisten->count(); ++i)
                if (LB_Preislisten->item(i) != changed)
                    LB_Preislisten->item(i)->setCheckState(Qt::Unchecked);
        });
}

// Adds a header or footer text to its history when editing ends. Blank text is left out, and so is
// text already present; findText() compares the whole text and its case, so "Angebot" and
// "angebot" are two entries.
void TFrm_Preislisten::zurHistory(QComboBox* box)
{
    const QString text = box->currentText();
    if (text.trimmed().isEmpty() || box->findText(text) >= 0)
        return;
    box->addItem(text);
}

void TFrm_Preislisten::HistoryLoeschen()
{
    for (QComboBox* box : {CB_Kopftext, CB_Fusstext}) {
        // clear() also empties the edit line of an editable box, so the text just being used is
        // saved and put back. Only the list of earlier texts is lost.
        const QString text = box->currentText();
        box->clear();
        box->setEditText(text);
    }
}

// Without an Einstellung function the constructor's values stay. For the text fields the present
// content is passed along with the key, and whatever comes back is written into the field.
void TFrm_Preislisten::einstellungenLaden()
{
    if (!Einstellung)
        return;
    ED_VonArtikel->setText(Einstellung(QStringLiteral("VonArtikel"), ED_VonArtikel->text()));
    ED_BisArtikel->setText(Einstellung(QStringLiteral("BisArtikel"), ED_BisArtikel->text()));
    ED_VonWGR->setText(Einstellung(QStringLiteral("VonWGR"), ED_VonWGR->text()));
    ED_BisWGR->setText(Einstellung(QStringLiteral("BisWGR"), ED_BisWGR->text()));
    ED_Selektion->setText(Einstellung(QStringLiteral("Selektion"), ED_Selektion->text()));
    // Only the exact text "1" sets a tick, the form einstellungenSpeichern() writes.
    CB_NurBestand->setChecked(Einstellung(QStringLiteral("NurBestand"), QStringLiteral("0")) == u"1");
    CB_OhneGesperrte->setChecked(Einstellung(QStringLiteral("OhneGesperrte"), QStringLiteral("1")) == u"1");
    CB_Absolut->setChecked(Einstellung(QStringLiteral("Absolut"), QStringLiteral("0")) == u"1");
    // Text that is not a number becomes 0, the sorting by article number.
    CB_Sortierung->setCurrentIndex(Einstellung(QStringLiteral("Sortierung"), QStringLiteral("0")).toInt());
    for (const auto& [box, key] : {std::pair{CB_Kopftext, "Kopftext"}, std::pair{CB_Fusstext, "Fusstext"}}) {
        const QString history = Einstellung(QString::fromLatin1(key), QString());
        box->clear();
        // The history is one string with the entries separated by a bar. "A|B" gives two entries,
        // and empty parts are dropped, so an empty setting gives an empty list.
        for (const QString& line : history.split(u'|', Qt::SkipEmptyParts))
            box->addItem(line);
        // Adding the first entry to an empty box selects it and shows its text. The line is
        // cleared so that an old header or footer is not printed without being chosen.
        box->setEditText(QString());
    }
}

// Writes the same keys that einstellungenLaden() reads; a key changed in one place has to be
// changed in the other. The ticked price lists, the weekly mode and the change date are not
// stored, so a new window starts with the constructor's values for them.
void TFrm_Preislisten::einstellungenSpeichern()
{
    if (!EinstellungSpeichern)
        return;
    EinstellungSpeichern(QStringLiteral("VonArtikel"), ED_VonArtikel->text());
    EinstellungSpeichern(QStringLiteral("BisArtikel"), ED_BisArtikel->text());
    EinstellungSpeichern(QStringLiteral("VonWGR"), ED_VonWGR->text());
    EinstellungSpeichern(QStringLiteral("BisWGR"), ED_BisWGR->text());
    EinstellungSpeichern(QStringLiteral("Selektion"), ED_Selektion->text());
    EinstellungSpeichern(QStringLiteral("NurBestand"), CB_NurBestand->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    EinstellungSpeichern(QStringLiteral("OhneGesperrte"), CB_OhneGesperrte->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    EinstellungSpeichern(QStringLiteral("Absolut"), CB_Absolut->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    EinstellungSpeichern(QStringLiteral("Sortierung"), QString::number(CB_Sortierung->currentIndex()));
    for (const auto& [box, key] : {std::pair{CB_Kopftext, "Kopftext"}, std::pair{CB_Fusstext, "Fusstext"}}) {
        QStringList history;
        // Only the list entries are stored, in their order, not the line being edited. Two entries
        // A and B become "A|B"; after HistoryLoeschen an empty string is written, which removes
        // the old history.
        for (int i = 0; i < box->count(); ++i)
            history << box->itemText(i);
        EinstellungSpeichern(QString::fromLatin1(key), history.join(u'|'));
    }
}

} // namespace kh
