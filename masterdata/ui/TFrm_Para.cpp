/*
 * Builds and runs the window for the client parameters: a tree picks a page, and the pages hold
 * fields for company data, mail, program options and the settlement structure. The fields are not
 * bound to the tables. The first FormActivate opens six datasets through Oeffnen and copies their
 * values into the widgets; SpeichernClick checks the numbers and copies the widgets back. The
 * option boxes stand for single characters in three option strings, which belong to the shared
 * program parameters and are changed in place. Maps from column or option name to widget tie the
 * building of many fields to their reading and writing. FormClose closes the datasets.
 */
#include "masterdata/ui/TFrm_Para.h"

#include "masterdata/ParameterOptions.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TypedNumbers.h"
#include "masterdata/ui/TypedFields.h"

#include "core/app/ErrorTags.h"
#include "core/app/PasswordHash.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kh {

// Points to the window built last and is cleared by that window's destructor. It does not own the
// window, and code that uses it must expect null.
TFrm_Para* Frm_Para = nullptr;

namespace {

using kh::db::DataSet;

// The order decides the order of the tabs: placesOf walks VK first, then EK, then ST, and a place
// gets its tab where it is first named.
const OptionFamily kFamilies[] = {OptionFamily::VK, OptionFamily::EK, OptionFamily::ST};
// Each name serves as tree caption, as key in m_seiten and as the first part of an option place. A
// name changed here alone would no longer match the places, and its page would lose its option
// tabs.
const QStringList kOptionPages{QStringLiteral("Einkauf"), QStringLiteral("Verkauf"), QStringLiteral("Stammdaten"),
                               QStringLiteral("Auftrag"), QStringLiteral("Erzeuger"), QStringLiteral("Drucken"),
                               QStringLiteral("Partie"), QStringLiteral("Design")};

// Returns a reference so that setOptionChar in ParameterSchreiben changes the program's own
// parameter string and not a copy. ST leaves the switch and takes the last return, which also
// gives the function a result on every path.
QString& familyString(ParameterValues& p, OptionFamily f)
{
    switch (f) {
    case OptionFamily::VK: return p.vkOptionen;
    case OptionFamily::EK: return p.ekOptionen;
    case OptionFamily::ST: break;
    }
    return p.stOptionen;
}

// A number stored in a structure word, written with whatever decimal
// separator the writing workstation had; false when the word holds none.
bool gespeicherteZahl(const QString& text, double& wert)
{
    QString t = text.trimmed();
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The result is handed over only on success, so the caller's variable keeps its value when the
    // word is no number.
    if (ok)
        wert = v;
    return ok;
}

// Places of a page in the order the options first name them.
QStringList placesOf(const QString& page)
{
    QStringList result;
    for (OptionFamily f : kFamilies)
        for (int n = 1; n <= optionCount(f); ++n) {
            const QString place = optionPlace(f, n);
            // The slash belongs to the prefix: the page "Design" takes "Design" and "Design/...",
            // but not a place that merely begins with the same letters. The contains test gives
            // several options with one place a single tab.
            if ((place == page || place.startsWith(page + u'/')) && !result.contains(place))
                result << place;
        }
    return result;
}

} // namespace

// Builds the widgets and connects them; the stored values come later, with the first FormActivate.
// The object stays tied to the two data modules by reference, so both must outlive it.
TFrm_Para::TFrm_Para(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent)
    : TFrm_Standard(parent)
    , m_stamm(stamm)
    , m_basis(basis)
{
    Frm_Para = this;
    setObjectName(QStringLiteral("Frm_Para"));
    setWindowTitle(QStringLiteral("Parameter"));
    DesignHeight = 600;
    DesignWidth = 800;

    // Default for the log callback, which protokoll calls after a save. The texts are cut to 10,
    // 10 and 100 characters before they go to the procedure. The callable holds this window's
    // pointer and must not be used after the window is gone.
    Protokoll = [this](const QString& user, const QString& action, qint64 nr, const QString& text) {
        kh::db::runProcedure(m_stamm.umgebung().connection(), QStringLiteral("SET_PROTOKOLL"),
                             {{QStringLiteral("IUSER"), user.left(10)}, {QStringLiteral("IAKTION"), action.left(10)},
                              {QStringLiteral("IBELEG"), nr}, {QStringLiteral("ITEXT"), text.left(100)}});
    };

    auto* outer = new QVBoxLayout(Client);
    auto* title = new QLabel(QStringLiteral("Mandantenparameter"), Client);
    outer->addWidget(title);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    TV_Einstellungen = new QTreeWidget(Client);
    TV_Einstellungen->setObjectName(QStringLiteral("TV_Einstellungen"));
    TV_Einstellungen->setHeaderHidden(true);
    TV_Einstellungen->setMaximumWidth(200);
    body->addWidget(TV_Einstellungen);
    Seiten = new QStackedWidget(Client);
    body->addWidget(Seiten, 1);
    SB_Speichern = new QPushButton(QStringLiteral("&Speichern "), Client);
    SB_Speichern->setObjectName(QStringLiteral("SB_Speichern"));
    outer->addWidget(SB_Speichern, 0, Qt::AlignRight);
    connect(SB_Speichern, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("PAR-(4) "), [this] { SpeichernClick(); }); });

    // The caption is both the key of the page and the text by which the tree finds it again, so
    // captions must be unique across all pages, the option pages included.
    const auto addPage = [this](const QString& caption, QWidget* page, QTreeWidgetItem* parentItem) {
        m_seiten.insert(caption, page);
        Seiten->addWidget(page);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TV_Einstellungen);
        item->setText(0, caption);
    };
    addPage(QStringLiteral("Firmendaten"), firmenSeite(), nullptr);
    addPage(QStringLiteral("Nummernkreise"), nummernSeite(), nullptr);
    addPage(QStringLiteral("Kommunikation"), mailSeite(), nullptr);
    // This node only groups the option pages. It has no entry in m_seiten, so selecting it leaves
    // the current page showing.
    auto* settings = new QTreeWidgetItem(TV_Einstellungen);
    settings->setText(0, QStringLiteral("Einstellungen"));
    for (const QString& page : kOptionPages)
        addPage(page, optionsSeite(page), settings);
    TV_Einstellungen->expandAll();
    connect(TV_Einstellungen, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && m_seiten.contains(item->text(0)))
            SeiteZeigen(item->text(0));
    });
    // Sets the first page directly and not through SeiteZeigen, so seiteBetreten does not run
    // while no values have been loaded yet.
    Seiten->setCurrentWidget(m_seiten.value(QStringLiteral("Firmendaten")));

    // Every entry field turns yellow while it has the focus: the base window
    // already sees every event of the program (eventFilter below), so the
    // fields need no filter of their own, which would run each check twice.
}

// A second window may have taken over Frm_Para in the meantime; its pointer must survive the end
// of this one.
TFrm_Para::~TFrm_Para()
{
    if (Frm_Para == this)
        Frm_Para = nullptr;
}

// Builds the company page. The fields in the list below are registered in Felder, while the name,
// the language and the system password have members of their own because they are read and written
// in a special way. The fiscal year and settlement dates are labels: they are shown and never
// written back.
QWidget* TFrm_Para::firmenSeite()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* note = new QLabel(QStringLiteral("ACHTUNG !\nDie Mandanten- und Parametereinstellungen dienen zur  Steuerung "
                                           "der Software Informieren Sie sich im Handbuch oder befragen Sie unsere "
                                           "Fachberater, bevor Sie Einstellungen ändern !"),
                            page);
    note->setWordWrap(true);
    v->addWidget(note);
    auto* form = new QFormLayout;
    v->addLayout(form);
    ED_Firmenname = new QPlainTextEdit(page);
    ED_Firmenname->setMaximumHeight(60);
    form->addRow(QStringLiteral("Firmenname"), ED_Firmenname);
    // Column of Tb_Parameter and caption. ParameterLesen and ParameterSchreiben loop over Felder,
    // so a new pair here is loaded and saved with no further code, provided the table has that
    // column and plain text suits it.
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("PA_FIRMENSTRASSE"), QStringLiteral("Straße")},
        {QStringLiteral("PA_FIRMENORT"), QStringLiteral("PLZ / Ort")},
        {QStringLiteral("PA_KTO"), QStringLiteral("Konto-Nummer")},
        {QStringLiteral("PA_BLZ"), QStringLiteral("BLZ")},
        {QStringLiteral("PA_INST"), QStringLiteral("Institut")},
        {QStringLiteral("PA_TELEFON"), QStringLiteral("Telefon")},
        {QStringLiteral("PA_FAX"), QStringLiteral("Fax-Nummer")},
        {QStringLiteral("PA_EMAIL"), QStringLiteral("E-Mail")},
        {QStringLiteral("PA_INTERNET"), QStringLiteral("Internet")},
        {QStringLiteral("PA_USTIDNUMMER"), QStringLiteral("Ust-IdNr.")},
        {QStringLiteral("PA_STEUERNUMMER"), QStringLiteral("Steuernummer")},
        {QStringLiteral("PA_ILN"), QStringLiteral("ILN")},
        {QStringLiteral("PA_GELDKONTO"), QStringLiteral("Standard-Geldkonto")},
    };
    for (const auto& [column, caption] : fields) {
        auto* e = new QLineEdit(page);
        e->setObjectName(column);
        Felder.insert(column, e);
        form->addRow(caption, e);
    }
    CB_Sprache = new QComboBox(page);
    form->addRow(QStringLiteral("Sprache"), CB_Sprache);
    LB_Geschaeftsjahr = new QLabel(page);
    LB_GJahrVon = new QLabel(page);
    LB_GJahrBis = new QLabel(page);
    auto* gjahr = new QHBoxLayout;
    gjahr->addWidget(LB_Geschaeftsjahr);
    gjahr->addWidget(LB_GJahrVon);
    gjahr->addWidget(new QLabel(QStringLiteral("-"), page));
    gjahr->addWidget(LB_GJahrBis);
    gjahr->addStretch();
    form->addRow(QStringLiteral("Geschäftsjahr "), gjahr);
    LB_Abgerechnet = new QLabel(page);
    form->addRow(QStringLiteral("abgerechnet bis"), LB_Abgerechnet);
    ED_SysPass = new QLineEdit(page);
    ED_SysPass->setEchoMode(QLineEdit::Password);
    ED_SysPass->setMaxLength(8);
    // Stored as a hash: the field shows nothing and a typed value replaces it.
    ED_SysPass->setPlaceholderText(QStringLiteral("********"));
    form->addRow(QStringLiteral("Systempasswort"), ED_SysPass);
    v->addStretch();
    return page;
}

// Builds the mail page. The keys of MailFelder are columns of Qy_B_Mail; KH_A6 and KH_I2 must keep
// these names, since reading, saving and the connection test treat them separately.
QWidget* TFrm_Para::mailSeite()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("E-Maileinstellungen"), page);
    v->addWidget(box);
    auto* form = new QFormLayout(box);
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("KH_A1"), QStringLiteral("Absender E-Mail-Adress")},
        {QStringLiteral("KH_A2"), QStringLiteral("angezeigter Absendername")},
        {QStringLiteral("KH_A3"), QStringLiteral("Antworten an E-Mail")},
        {QStringLiteral("KH_A4"), QStringLiteral("Postausgangsserver")},
        {QStringLiteral("KH_I2"), QStringLiteral("Port")},
        {QStringLiteral("KH_A5"), QStringLiteral("Benutzername")},
        {QStringLiteral("KH_A6"), QStringLiteral("Passwort")},
    };
    for (const auto& [column, caption] : fields) {
        auto* e = new QLineEdit(box);
        if (column == u"KH_A6")
            e->setEchoMode(QLineEdit::Password);
        MailFelder.insert(column, e);
        form->addRow(caption, e);
    }
    CB_Authentifizierung = new QCheckBox(QStringLiteral("Authentifizierung beim SMTP-Server notwendig"), box);
    form->addRow(CB_Authentifizierung);
    const QStringList ways{QStringLiteral("über SMPT-Schnittstelle verschicken"), QStringLiteral("über Outlook verschicken"),
                           QStringLiteral("direkt an den Server des Empfängers"),
                           QStringLiteral("über SMTP-Schnittstelle des E-Mail Providers")};
    // The position is the stored value less one: button 0 stands for 1 in KH_I1, button 3 for 4.
    // Reordering the texts would change the meaning of stored settings. Sharing the parent box
    // makes the buttons exclude each other.
    for (int i = 0; i < 4; ++i) {
        RB_Versand[size_t(i)] = new QRadioButton(ways.at(i), box);
        form->addRow(RB_Versand[size_t(i)]);
    }
    SB_Test = new QPushButton(QStringLiteral("Test"), box);
    form->addRow(SB_Test);
    // The tag is empty because TestClick sets its own.
    connect(SB_Test, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { TestClick(); }); });
    v->addStretch();
    return page;
}

// Builds one tab for each place that the options name under this page, then adds the extra fields
// that belong to certain places. Those fields exist only if an option names the place.
// ParameterLesen uses them without a null test, so the four place names compared below must stay
// in step with the option table.
QWidget* TFrm_Para::optionsSeite(const QString& page)
{
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PC_") + page);
    for (const QString& place : placesOf(page)) {
        auto* tab = new QWidget;
        // The layout must exist before addOptions runs, because that method adds its boxes through
        // the layout of the tab.
        auto* v = new QVBoxLayout(tab);
        addOptions(tab, place);
        if (place == u"Stammdaten/Pfandarten") {
            GB_Pfandarten = new QGroupBox(QStringLiteral("Pfandarten"), tab);
            GB_Pfandarten->setObjectName(QStringLiteral("GB_Pfandarten"));
            auto* form = new QFormLayout(GB_Pfandarten);
            ED_PfLaenge = new QLineEdit(GB_Pfandarten);
            ED_PfVon = new QLineEdit(GB_Pfandarten);
            ED_PfBis = new QLineEdit(GB_Pfandarten);
            form->addRow(QStringLiteral("Länge "), ED_PfLaenge);
            form->addRow(QStringLiteral("von Stelle "), ED_PfVon);
            form->addRow(QStringLiteral("bis Stelle "), ED_PfBis);
            v->addWidget(GB_Pfandarten);
        } else if (place == u"Stammdaten/Preislistenaufschläge") {
            auto* grid = new QGridLayout;
            grid->addWidget(new QLabel(QStringLiteral("%"), tab), 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Betrag"), tab), 0, 2);
            for (int i = 0; i < 10; ++i) {
                grid->addWidget(new QLabel(QStringLiteral("Preisliste %1").arg(i + 1), tab), i + 1, 0);
                ED_Faktor[size_t(i)] = new QLineEdit(tab);
                ED_Aufschlag[size_t(i)] = new QLineEdit(tab);
                grid->addWidget(ED_Faktor[size_t(i)], i + 1, 1);
                grid->addWidget(ED_Aufschlag[size_t(i)], i + 1, 2);
            }
            v->addLayout(grid);
        } else if (place == u"Drucken/Druckoptionen") {
            auto* dir = new QLineEdit(tab);
            dir->setObjectName(QStringLiteral("PA_VZ_FIBU"));
            // Registering the directory in Felder lets it be loaded and saved together with the
            // company fields, although it sits on another page.
            Felder.insert(QStringLiteral("PA_VZ_FIBU"), dir);
            auto* form = new QFormLayout;
            form->addRow(QStringLiteral("Verzeichnis GDI-FIBU"), dir);
            v->addLayout(form);
        } else if (place == u"Design") {
            ED_FensterX = new QLineEdit(tab);
            ED_FensterY = new QLineEdit(tab);
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QStringLiteral("Standardfenstergröße"), tab));
            row->addWidget(ED_FensterX);
            row->addWidget(new QLabel(QStringLiteral("X"), tab));
            row->addWidget(ED_FensterY);
            v->addLayout(row);
        }
        v->addStretch();
        auto* scroll = new QScrollArea;
        scroll->setWidget(tab);
        scroll->setWidgetResizable(true);
        // The tab shows the part after the slash: in "Stammdaten/Pfandarten" the slash is at index
        // 10 and the title becomes "Pfandarten". A place without a slash, such as "Design", gives
        // -1 and is shown whole.
        const qsizetype slash = place.indexOf(u'/');
        tabs->addTab(scroll, slash < 0 ? place : place.mid(slash + 1));
    }
    if (page == u"Erzeuger")
        tabs->addTab(strukturSeite(), QStringLiteral("Struktur Erzeugerabrechnung (Belegzusatz)"));
    return tabs;
}

// Creates the boxes of one place and registers them under prefix and number in lower case, the key
// optionBox builds again for each lookup. The target widget must already have a layout.
void TFrm_Para::addOptions(QWidget* into, const QString& place)
{
    for (OptionFamily f : kFamilies)
        for (int n = 1; n <= optionCount(f); ++n) {
            if (optionPlace(f, n) != place)
                continue;
            auto* box = new QCheckBox(optionCaption(f, n), into);
            const QString name = optionPrefix(f) + QString::number(n);
            box->setObjectName(name);
            // A hidden option still gets a box. It is loaded and written like the others, so its
            // stored character takes part in every save, and the interlock can reach it.
            box->setVisible(!optionHidden(f, n));
            into->layout()->addWidget(box);
            m_optionen.insert(name.toLower(), box);
            // Uses clicked and not toggled: Qt sends clicked for the user's action but not for
            // setChecked. Loading the stored options therefore starts no interlock, and the
            // changes the interlock makes to other boxes do not call it again.
            connect(box, &QCheckBox::clicked, this, [this, f, n] {
                applyOptionInterlock(
                    f, n, [this, f](int k) { return optionBox(f, k) && optionBox(f, k)->isChecked(); },
                    [this, f](int k, bool on) {
                        if (QCheckBox* b = optionBox(f, k))
                            b->setChecked(on);
                    });
            });
        }
}

// Builds the four blocks of the settlement structure. EzControls keeps the controls of block b at
// index b - 1, in row order; EZSTRUKTURLesen and EZSTRUKTURSchreiben rely on exactly this order,
// so a rebuilt page must keep it.
QWidget* TFrm_Para::strukturSeite()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    CB_Warenwert = new QCheckBox(QStringLiteral("Warenwert "), page);
    v->addWidget(new QLabel(QStringLiteral("Nettowert/Warenwert aus Belegerstellung"), page));
    v->addWidget(CB_Warenwert);
    auto* titles = new QHBoxLayout;
    titles->addWidget(new QLabel(QStringLiteral("Positionsbezeichnung"), page));
    titles->addWidget(new QLabel(QStringLiteral("zzgl/abzgl/ohne"), page));
    titles->addStretch();
    v->addLayout(titles);
    const QStringList results{QStringLiteral("EO - Umsatz"), QStringLiteral("Erzeugererlös"),
                              QStringLiteral("Netto-Auszahlung"), QStringLiteral("Endauszahlungsbetrag")};
    for (int b = 1; b <= 4; ++b) {
        auto* grid = new QGridLayout;
        for (int r = 0; r < ezBlockRows(b); ++r) {
            // The initializers follow the member order of EzZeileControls: name, sign, factor
            // switch, factor, value switch, value. The words of a stored line come in the same
            // order.
            EzZeileControls c{new QLineEdit(page), new QComboBox(page), new QCheckBox(QStringLiteral("Faktor"), page),
                              new QLineEdit(page), new QCheckBox(QStringLiteral("Wert"), page), new QLineEdit(page)};
            c.sign->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("-1")});
            c.factor->setText(QStringLiteral("0"));
            c.value->setText(QStringLiteral("0"));
            // The third row of the fourth block starts with a fixed name and the sign -1, which
            // the user cannot change. A stored line read later can still set both.
            if (b == 4 && r == 2) {
                c.name->setText(QStringLiteral("Betriebsfond vom EO-Umsatz"));
                c.sign->setCurrentText(QStringLiteral("-1"));
                c.sign->setEnabled(false);
            }
            grid->addWidget(c.name, r, 0);
            grid->addWidget(c.sign, r, 1);
            grid->addWidget(c.factorUsed, r, 2);
            grid->addWidget(c.factor, r, 3);
            grid->addWidget(c.valueUsed, r, 4);
            grid->addWidget(c.value, r, 5);
            EzControls[size_t(b - 1)].append(c);
        }
        v->addLayout(grid);
        if (b == 3) {
            ED_MwSt = new QLineEdit(page);
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QStringLiteral("Mehrwertsteuer"), page));
            row->addWidget(ED_MwSt);
            v->addLayout(row);
            v->addWidget(new QLabel(QStringLiteral("Brutto-Erzeugererlös"), page));
        }
        v->addWidget(new QLabel(results.at(b - 1), page));
    }
    v->addStretch();
    return page;
}

// Gives null for an option that has no box, for example when its place belongs to none of the
// pages. Callers must test the result; a save then leaves that option's character untouched.
QCheckBox* TFrm_Para::optionBox(OptionFamily family, int n) const
{
    return m_optionen.value((optionPrefix(family) + QString::number(n)).toLower());
}

// ---- reading and writing -------------------------------------------------------------

void TFrm_Para::Oeffnen()
{
    // All datasets are opened before anything is read, since ParameterLesen takes values from the
    // design, mail and language queries as well as from the parameter row.
    withTag(QStringLiteral("PAR-(3) "), [this] {
        m_stamm.Tb_Parameter.Open();
        m_basis.Qy_B_EG.Open();
        m_basis.Qy_EZSTRUKTUR.Open();
        m_basis.Qy_B_Mail.Open();
        m_basis.Qy_B_Sprache.Open();
        m_stamm.Qy_Design.Open();
        ParameterLesen();
        NummernLesen();
        // The structure is read last and its errors are dropped, so an unreadable structure does
        // not keep the window from opening with the other parameters.
        runIgnoringErrors([this] { EZSTRUKTURLesen(); });
    });
    // Set before the message appears: an activation of the window caused by the message box would
    // otherwise make FormActivate open everything again.
    m_geoeffnet = true;
    showInformation(QStringLiteral("Wenn Sie Parameter ändern, sollten Sie\r\nsicher sein welche Auswirkungen dies\r\n"
                                   "auf den Programmlauf hat !"));
}

// Copies the stored values into the widgets. The option boxes are filled from the parameter
// strings held in memory, the other fields from the open datasets. The design, mail and language
// parts are left out when their query is not open.
void TFrm_Para::ParameterLesen()
{
    withTag(QStringLiteral("PAR-(1) "), [this] {
        ParameterValues& p = m_stamm.umgebung().parameter();
        for (OptionFamily f : kFamilies)
            for (int n = 1; n <= optionCount(f); ++n)
                if (QCheckBox* b = optionBox(f, n))
                    b->setChecked(optionOn(familyString(p, f), n));

        DataSet& row = m_stamm.Tb_Parameter;
        const auto text = [&row](const QString& c) { return row.FieldByName(c).asString(); };
        ED_Firmenname->setPlainText(text(QStringLiteral("PA_FIRMENNAME1")));
        for (auto it = Felder.cbegin(); it != Felder.cend(); ++it)
            it.value()->setText(text(it.key()).trimmed());
        ED_PfLaenge->setText(QString::number(row.FieldByName(QStringLiteral("PA_SP_PF_LA")).asInteger()));
        ED_PfVon->setText(QString::number(row.FieldByName(QStringLiteral("PA_SP_PF_VS")).asInteger()));
        ED_PfBis->setText(QString::number(row.FieldByName(QStringLiteral("PA_SP_PF_BS")).asInteger()));
        for (int i = 0; i < 10; ++i) {
            ED_Faktor[size_t(i)]->setText(eingabeZahl(row.FieldByName(QStringLiteral("PA_FAKTOR%1").arg(i + 1)).asFloat(), 2));
            ED_Aufschlag[size_t(i)]->setText(
                eingabeZahl(row.FieldByName(QStringLiteral("PA_AUFSCHLAG%1").arg(i + 1)).asFloat(), 2));
        }
        // An invalid date gives an empty text for the year here, where year() alone would show 0.
        // QDate::toString already returns an empty text for an invalid date, so the other labels
        // need no test.
        const QDate von = row.FieldByName(QStringLiteral("PA_GJAHRVON")).asDate();
        LB_Geschaeftsjahr->setText(von.isValid() ? QString::number(von.year()) : QString());
        LB_GJahrVon->setText(von.toString(QStringLiteral("dd.MM.yyyy")));
        LB_GJahrBis->setText(row.FieldByName(QStringLiteral("PA_GJAHRBIS")).asDate().toString(QStringLiteral("dd.MM.yyyy")));
        LB_Abgerechnet->setText(row.FieldByName(QStringLiteral("PA_ABGBIS")).asDate().toString(QStringLiteral("dd.MM.yyyy")));
        ED_SysPass->clear();

        CB_Sprache->clear();
        if (m_basis.Qy_B_Sprache.Active())
            for (m_basis.Qy_B_Sprache.First(); !m_basis.Qy_B_Sprache.Eof(); m_basis.Qy_B_Sprache.Next())
                CB_Sprache->addItem(m_basis.Qy_B_Sprache.FieldByName(QStringLiteral("KH_A1")).asString().trimmed(),
                                    m_basis.Qy_B_Sprache.FieldByName(QStringLiteral("KH_IND1")).asString().trimmed());
        // The stored number is compared as text with the trimmed key of each entry: 2 selects the
        // entry whose key is "2". Without a match the index is -1 and nothing is selected, which
        // ParameterSchreiben takes as a sign to leave the column alone.
        CB_Sprache->setCurrentIndex(
            CB_Sprache->findData(QString::number(row.FieldByName(QStringLiteral("PA_SPRACHE")).asInteger())));

        if (m_stamm.Qy_Design.Active()) {
            ED_FensterX->setText(QString::number(m_stamm.Qy_Design.FieldByName(QStringLiteral("KH_I1")).asInteger()));
            ED_FensterY->setText(QString::number(m_stamm.Qy_Design.FieldByName(QStringLiteral("KH_I2")).asInteger()));
        }
        if (m_basis.Qy_B_Mail.Active()) {
            DataSet& mail = m_basis.Qy_B_Mail;
            // The password comes from m_basis.Mail and not from the column. SpeichernClick
            // compares the field with the same value to see whether it was changed, so both places
            // must use one source.
            for (auto it = MailFelder.cbegin(); it != MailFelder.cend(); ++it)
                it.value()->setText(it.key() == u"KH_A6" ? m_basis.Mail.passwort : mail.FieldByName(it.key()).asString().trimmed());
            CB_Authentifizierung->setChecked(mail.FieldByName(QStringLiteral("KH_L1")).asBoolean());
            // Only 1 to 4 have a button, at index 0 to 3. Any other number leaves the buttons as
            // they are.
            const int way = int(mail.FieldByName(QStringLiteral("KH_I1")).asInteger());
            if (way >= 1 && way <= 4)
                RB_Versand[size_t(way - 1)]->setChecked(true);
        }
    });
}

// Writes options, company fields, deposit digits, price list surcharges and window size. The
// numbers must have passed ZahlenPruefen first. The option characters are changed in the shared
// parameters before the row is edited, because the complete strings are then stored in PA_VK,
// PA_EK and PA_ST.
void TFrm_Para::ParameterSchreiben()
{
    withTag(QStringLiteral("PAR-(2) "), [this] {
        ParameterValues& p = m_stamm.umgebung().parameter();
        for (OptionFamily f : kFamilies)
            for (int n = 1; n <= optionCount(f); ++n)
                if (QCheckBox* b = optionBox(f, n))
                    setOptionChar(familyString(p, f), n, b->isChecked());

        DataSet& row = m_stamm.Tb_Parameter;
        row.Edit();
        row.FieldByName(QStringLiteral("PA_VK")).setValue(p.vkOptionen);
        row.FieldByName(QStringLiteral("PA_EK")).setValue(p.ekOptionen);
        row.FieldByName(QStringLiteral("PA_ST")).setValue(p.stOptionen);
        row.FieldByName(QStringLiteral("PA_FIRMENNAME1")).setValue(ED_Firmenname->toPlainText());
        for (auto it = Felder.cbegin(); it != Felder.cend(); ++it)
            row.FieldByName(it.key()).setValue(it.value()->text());
        row.FieldByName(QStringLiteral("PA_SP_PF_LA")).setValue(feldGanzeZahl(ED_PfLaenge));
        row.FieldByName(QStringLiteral("PA_SP_PF_VS")).setValue(feldGanzeZahl(ED_PfVon));
        row.FieldByName(QStringLiteral("PA_SP_PF_BS")).setValue(feldGanzeZahl(ED_PfBis));
        for (int i = 0; i < 10; ++i) {
            row.FieldByName(QStringLiteral("PA_FAKTOR%1").arg(i + 1)).setValue(feldZahl(ED_Faktor[size_t(i)]));
            row.FieldByName(QStringLiteral("PA_AUFSCHLAG%1").arg(i + 1)).setValue(feldZahl(ED_Aufschlag[size_t(i)]));
        }
        if (CB_Sprache->currentIndex() >= 0)
            row.FieldByName(QStringLiteral("PA_SPRACHE")).setValue(CB_Sprache->currentData().toString().toInt());
        // ParameterLesen empties this field, so empty means that no new password was typed.
        // Writing it regardless would replace the stored hash with each save.
        if (!ED_SysPass->text().isEmpty())
            row.FieldByName(QStringLiteral("PA_SYSPASS")).setValue(hashPassword(ED_SysPass->text()));
        row.Post();

        DataSet& design = m_stamm.Qy_Design;
        // The query is opened again here because an earlier save closed it. On an error the edit
        // is cancelled and the query closed before the error goes on, so no half-changed record
        // stays open.
        try {
            design.Open();
            design.Edit();
            design.FieldByName(QStringLiteral("KH_I1")).setValue(feldGanzeZahl(ED_FensterX));
            design.FieldByName(QStringLiteral("KH_I2")).setValue(feldGanzeZahl(ED_FensterY));
            design.Post();
        } catch (...) {
            if (design.isEditing())
                design.Cancel();
            design.Close();
            throw;
        }
        design.Close();
    });
}

// Fills the structure page from KH_L1, KH_C1 and the memos KH_M1 to KH_M4. Each field is read
// under its own error guard, so one that fails does not stop those after it.
void TFrm_Para::EZSTRUKTURLesen()
{
    DataSet& es = m_basis.Qy_EZSTRUKTUR;
    if (!es.Active())
        return;
    runIgnoringErrors([&] { CB_Warenwert->setChecked(es.FieldByName(QStringLiteral("KH_L1")).asBoolean()); });
    runIgnoringErrors([&] { ED_MwSt->setText(eingabeZahl(es.FieldByName(QStringLiteral("KH_C1")).asFloat(), 2)); });
    for (int b = 1; b <= 4; ++b) {
        QStringList lines;
        runIgnoringErrors([&] { lines = memoLines(es.FieldByName(QStringLiteral("KH_M%1").arg(b)).asString()); });
        // A memo with a different number of lines cannot be matched to the rows, so the whole
        // block keeps what its controls show.
        if (lines.size() != ezBlockRows(b))
            continue;
        for (int r = 0; r < lines.size(); ++r) {
            // A line "Fracht;-1;T;2,5;F;0" gives the name Fracht, the sign -1, a checked factor of
            // 2.5 and an unchecked value of 0. Only "T" checks a box; any other word clears it. A
            // shorter line sets just the controls it has words for.
            const QStringList w = lines.at(r).split(u';', Qt::SkipEmptyParts);
            const EzZeileControls& c = EzControls[size_t(b - 1)][r];
            // A word that cannot be used leaves its control alone.
            if (w.size() > 0) c.name->setText(w.at(0).trimmed());
            if (w.size() > 1 && c.sign->findText(w.at(1).trimmed()) >= 0) c.sign->setCurrentText(w.at(1).trimmed());
            if (w.size() > 2) c.factorUsed->setChecked(w.at(2) == u"T");
            double zahlWert = 0;
            if (w.size() > 3 && gespeicherteZahl(w.at(3), zahlWert)) c.factor->setText(eingabeZahl(zahlWert, -1));
            if (w.size() > 4) c.valueUsed->setChecked(w.at(4) == u"T");
            if (w.size() > 5 && gespeicherteZahl(w.at(5), zahlWert)) c.value->setText(eingabeZahl(zahlWert, -1));
        }
    }
}

// Counterpart of EZSTRUKTURLesen: one line per control row, one memo per block. As every row is
// written, even an unused one, the line count matches what the reader expects. Without an open
// query nothing is written.
void TFrm_Para::EZSTRUKTURSchreiben()
{
    DataSet& es = m_basis.Qy_EZSTRUKTUR;
    if (!es.Active())
        return;
    es.Edit();
    try {
        es.FieldByName(QStringLiteral("KH_L1")).setValue(CB_Warenwert->isChecked());
        es.FieldByName(QStringLiteral("KH_C1")).setValue(feldZahl(ED_MwSt));
        // Numbers in the lines carry this workstation's decimal separator, and another workstation
        // may have a different one; gespeicherteZahl therefore accepts both point and comma.
        const QChar sep = QLocale().decimalPoint().at(0);
        for (int b = 1; b <= 4; ++b) {
            QStringList lines;
            for (const EzZeileControls& c : EzControls[size_t(b - 1)])
                lines << formatEzLine(c.name->text(), c.sign->currentText(), c.factorUsed->isChecked(),
                                      feldZahl(c.factor), c.valueUsed->isChecked(), feldZahl(c.value), sep);
            es.FieldByName(QStringLiteral("KH_M%1").arg(b)).setValue(lines.join(QStringLiteral("\r\n")));
        }
    } catch (...) {
        es.Post();
        throw;
    }
    es.Post();
}

// Runs the save in a fixed order: question, number check, parameter row and design, structure,
// mail, then refreshing the program's parameters and the log entry. An error on the way leaves the
// method, so the later steps do not run.
void TFrm_Para::SpeichernClick()
{
    if (!askYesNo(QStringLiteral("Änderungen speichern ?")))
        return;
    // A field without a number stops the saving before anything is written.
    if (!ZahlenPruefen())
        return;
    ParameterSchreiben();
    EZSTRUKTURSchreiben();
    // Posts edits still pending on these tables. ParameterSchreiben has already closed the design
    // query, which is why each dataset is tested for being open first.
    for (DataSet* ds : std::initializer_list<DataSet*>{&m_stamm.Tb_Parameter, &m_basis.Qy_B_Mail, &m_stamm.Qy_Design})
        if (ds->Active() && ds->isEditing())
            ds->Post();
    if (m_basis.Qy_B_Mail.Active()) {
        DataSet& mail = m_basis.Qy_B_Mail;
        mail.Edit();
        for (auto it = MailFelder.cbegin(); it != MailFelder.cend(); ++it) {
            // The stored password is kept unless a new one was typed (it may
            // be one this workstation cannot read).
            if (it.key() == u"KH_A6" && it.value()->text() == m_basis.Mail.passwort)
                continue;
            // The port is the one number among the mail fields, so it goes through the number
            // conversion; ZahlenPruefen has checked it beforehand.
            if (it.key() == u"KH_I2")
                mail.FieldByName(it.key()).setValue(feldGanzeZahl(it.value()));
            else
                mail.FieldByName(it.key()).setValue(it.value()->text());
        }
        mail.FieldByName(QStringLiteral("KH_L1")).setValue(CB_Authentifizierung->isChecked());
        // The button index plus one is stored, the reverse of ParameterLesen. With no button
        // chosen KH_I1 keeps its old value.
        for (int i = 0; i < 4; ++i)
            if (RB_Versand[size_t(i)]->isChecked())
                mail.FieldByName(QStringLiteral("KH_I1")).setValue(i + 1);
        mail.Post();
    }
    // Moves to the first row and assigns it to the program's parameters again, so the running
    // program works with the values just stored.
    m_stamm.Tb_Parameter.First();
    m_stamm.umgebung().GV_Zuweisen(m_stamm.Tb_Parameter);
    // Comes last, so that a save that failed earlier is not logged as a change.
    protokoll(QStringLiteral("Parameter geändert"));
}

// Collects the fields that saving converts with feldGanzeZahl or feldZahl. A new number field must
// be added to the matching list here, or its text would reach the conversion unchecked. KH_I2 must
// exist in MailFelder, which mailSeite ensures.
bool TFrm_Para::ZahlenPruefen()
{
    QList<QLineEdit*> ganzeFelder{ED_PfLaenge, ED_PfVon, ED_PfBis, ED_FensterX, ED_FensterY,
                                  MailFelder.value(QStringLiteral("KH_I2"))};
    QList<QLineEdit*> dezimalFelder{ED_MwSt};
    for (int i = 0; i < 10; ++i)
        dezimalFelder << ED_Faktor[size_t(i)] << ED_Aufschlag[size_t(i)];
    for (const auto& block : EzControls)
        for (const EzZeileControls& c : block)
            dezimalFelder << c.factor << c.value;
    return zahlenPruefen(ganzeFelder, dezimalFelder);
}

// Without a callback the entry is dropped silently. The receipt number is 0, since a parameter
// change belongs to no receipt.
void TFrm_Para::protokoll(const QString& text)
{
    if (Protokoll)
        Protokoll(m_stamm.umgebung().benutzerName(), QStringLiteral("PARAM"), 0, text);
}

// Tests the connection with what the fields show now, so settings can be tried before they are
// saved. The work is done by the VerbindungTesten callback, and a missing one is reported as an
// error.
void TFrm_Para::TestClick()
{
    withTag(QStringLiteral("PAR-(6) "), [this] {
        if (!VerbindungTesten)
            throw TaggedError(QStringLiteral("Kein SMTP-Dienst vorhanden"));
        // An empty port is the SMTP default, like an empty field saved.
        const QString portText = MailFelder.value(QStringLiteral("KH_I2"))->text().trimmed();
        bool ok = portText.isEmpty();
        // Text such as "587" gives the port 587. Text that is no whole number sets ok to false and
        // ends the test before a connection is tried. An empty field passes 0.
        const int port = ok ? 0 : portText.toInt(&ok);
        if (!ok) {
            showError(QStringLiteral("ungültige Eingabe"));
            return;
        }
        VerbindungTesten(MailFelder.value(QStringLiteral("KH_A4"))->text(), port, CB_Authentifizierung->isChecked(),
                         MailFelder.value(QStringLiteral("KH_A5"))->text(), MailFelder.value(QStringLiteral("KH_A6"))->text());
        // Reached only when the callback returns without throwing; a failed connection must
        // therefore be reported by an exception.
        showInformation(QStringLiteral("verbunden!"));
    });
}

// Checks the three deposit digits together, first each as a number and then their relation to each
// other. On an error the focus goes to the length if that is at fault, otherwise to the start
// position. Returns true only when both checks pass.
bool TFrm_Para::PfandStellenPruefen()
{
    if (!zahlenPruefen({ED_PfLaenge, ED_PfVon, ED_PfBis}, {}))
        return false;
    const PfandStellenFehler f = checkPfandStellen(int(feldGanzeZahl(ED_PfLaenge)), int(feldGanzeZahl(ED_PfVon)), int(feldGanzeZahl(ED_PfBis)));
    if (f == PfandStellenFehler::Keiner)
        return true;
    showError(QStringLiteral("ungültige Eingabe"));
    (f == PfandStellenFehler::Laenge ? ED_PfLaenge : ED_PfVon)->setFocus();
    return false;
}

// Shows a page and then runs its entry step. An unknown caption is ignored, so the current page
// stays.
void TFrm_Para::SeiteZeigen(const QString& caption)
{
    if (QWidget* page = m_seiten.value(caption)) {
        Seiten->setCurrentWidget(page);
        seiteBetreten(caption);
    }
}

// Sees events of the whole program, so widgets outside this window are filtered out first. It
// colours the focused field and checks the deposit digits when their group is left.
bool TFrm_Para::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only this window's own fields.
    if (w && !isAncestorOf(w))
        w = nullptr;
    if (w && event->type() == QEvent::FocusIn)
        SetEnterColor(w);
    if (w && event->type() == QEvent::FocusOut) {
        SetExitColor(w);
        // Leaving the deposit-digit group checks the three numbers.
        if (GB_Pfandarten && GB_Pfandarten->isAncestorOf(w)) {
            // Qt has already moved the focus when FocusOut arrives, so this is the widget being
            // entered. Going from the length to the start position stays within the group and
            // checks nothing; going elsewhere, or to no widget at all, starts the check.
            QWidget* next = QApplication::focusWidget();
            if (!next || !GB_Pfandarten->isAncestorOf(next))
                PfandStellenPruefen();
        }
    }
    // The base class gets each event, including those of foreign widgets, for which only the local
    // pointer was cleared.
    return TFrm_Standard::eventFilter(watched, event);
}

// Runs at each activation, but loads the data only the first time; loading again would overwrite
// what the user has typed since.
void TFrm_Para::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_geoeffnet)
        return;
    InitFormular(this);
    // Oeffnen tags its own errors.
    runTagged(QString(), [this] { Oeffnen(); });
    // Also set here for the case that Oeffnen ended early with an error that runTagged handled.
    // Later activations then do not repeat the attempt.
    m_geoeffnet = true;
}

// Settles a pending edit of the parameter row, closes the six datasets that Oeffnen opened and
// finally informs the owner.
void TFrm_Para::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("PAR-(5) "), [this] {
        DataSet& row = m_stamm.Tb_Parameter;
        // The question depends on the edit state of the row and does not compare the entry fields
        // with it. The edit is posted or cancelled before the table is closed below.
        if (row.Active() && row.isEditing() && row.Modified()) {
            if (askYesNo(QStringLiteral("Änderungen speichern ?")))
                row.Post();
            else
                row.Cancel();
        }
        for (DataSet* ds : std::initializer_list<DataSet*>{&m_stamm.Tb_Parameter, &m_stamm.Qy_Design,
                                                           &m_basis.Qy_B_EG, &m_basis.Qy_EZSTRUKTUR,
                                                           &m_basis.Qy_B_Mail, &m_basis.Qy_B_Sprache})
            ds->Close();
        // An optional callback, called after the datasets are closed, so that its receiver finds
        // them released.
        if (NachSchliessen)
            NachSchliessen();
    });
}

} // namespace kh
