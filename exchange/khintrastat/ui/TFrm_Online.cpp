/*
 * Edits the sender settings of the online declaration, prepares the month's message and starts the
 * sender program. The constructor only builds and connects the controls; the first FormActivate
 * fills them from the parameter query and the run data, both owned by the shared data module. The
 * database column name links each line edit to its field, so loading and saving are the same loop
 * in opposite directions. Settings are written back by the save button, before each preparation
 * and when the window is destroyed. Preparing logs into the protocol pane, and the hand-over later
 * stores that pane's text as a log file.
 */
#include "exchange/khintrastat/ui/TFrm_Online.h"

#include "exchange/khintrastat/rules/IntraOnline.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Field.h"
#include "core/ui/UiServices.h"
#include "masterdata/CodeLists.h"
#include "masterdata/TDMBASIS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh::khintrastat {

// A const pointer at namespace scope has internal linkage by default; the extern declaration in
// the included header is what makes this text usable from other units.
const char* const kOnlineHinweis =
    "INTRASTAT Online-Meldung\n\n"
    "1. Melden Sie sich beim Online-Meldeverfahren des Statistischen Bundesamtes an.\n"
    "2. Die Zugangsdaten (Kennung und Passwort) erhalten Sie per Brief. Tragen Sie sie einmalig in die "
    "Einstellungsdatei des Versandprogramms im Programmverzeichnis ein.\n"
    "3. Das Versandprogramm braucht seine Laufzeitumgebung auf diesem Arbeitsplatz.\n"
    "4. Öffnen Sie im Versandprogramm die erzeugte Meldungsdatei, prüfen Sie ihre Dateiinformationen und "
    "versenden Sie sie.";

// No data is read here, so the fields stay empty until FormActivate has run. That is why the
// destructor checks m_activated before it saves.
TFrm_Online::TFrm_Online(TDM_DB& dm, TDMINTRASTAT& is, IntrastatHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_is(is), m_hooks(std::move(hooks))
{
    kh::runTagged(QStringLiteral("ISOL-(0)"), [&] {
        setObjectName(QStringLiteral("Frm_Online"));
        setWindowTitle(QStringLiteral("Online-Meldeverfahren"));
        DesignWidth = 750;
        DesignHeight = 650;
        auto* layout = new QHBoxLayout(Client);
        auto* left = new QVBoxLayout;
        auto* buttons = new QHBoxLayout;
        SB_Save = new QPushButton(QStringLiteral("Einstellungen speichern"));
        SB_Daten = new QPushButton(QStringLiteral("Aufbereitung (XML-DatML/RAW)"));
        SB_Online = new QPushButton(QStringLiteral("Online-Versand"));
        SpeedButton1 = new QPushButton(QStringLiteral("Wichtiger Hinweis"));
        for (QPushButton* b : {SB_Save, SB_Daten, SB_Online, SpeedButton1})
            buttons->addWidget(b);
        left->addLayout(buttons);
        left->addWidget(new QLabel(QStringLiteral("Hilfe zum Online-Meldeverfahren: www-idev.destatis.de")));
        auto* absender = new QGroupBox(QStringLiteral("Absenderinformationen"));
        auto* af = new QFormLayout(absender);
        // Creates a line edit and registers it under its column name. The key is used unchanged
        // with FieldByName, so a new field needs only one more call here, provided the parameter
        // query has a column of that name; loading and saving then pick it up by themselves.
        auto edit = [&](const char* column) {
            auto* e = new QLineEdit;
            e->setObjectName(QLatin1String(column));
            edits.insert(QLatin1String(column), e);
            return e;
        };
        af->addRow(QStringLiteral("Meld-ID"), edit("KH_A1"));
        af->addRow(QStringLiteral("Material-Nr"), edit("KH_A2"));
        af->addRow(QStringLiteral("Firmenname"), edit("KH_A3"));
        auto* plz = new QHBoxLayout;
        plz->addWidget(edit("KH_A4"));
        plz->addWidget(edit("KH_A5"));
        af->addRow(QStringLiteral("PLZ/Ort"), plz);
        auto* str = new QHBoxLayout;
        str->addWidget(edit("KH_A6"));
        str->addWidget(edit("KH_A7"));
        af->addRow(QStringLiteral("Strasse / Nr"), str);
        af->addRow(QStringLiteral("Ansprechpartner"), edit("KH_A8"));
        af->addRow(QStringLiteral("Telefon"), edit("KH_A9"));
        left->addWidget(absender);
        auto* empf = new QGroupBox(QStringLiteral("Empfänger"));
        auto* ef = new QFormLayout(empf);
        CB_Empfaenger = new QComboBox;
        CB_Berichtsempfaenger = new QComboBox;
        // Fixed value: the field is read-only and is neither loaded nor saved, but its text goes
        // into the message header in SB_DatenClick.
        ED_ErhebungsID = new QLineEdit(QStringLiteral("0035"));
        ED_ErhebungsID->setReadOnly(true);
        ef->addRow(QStringLiteral("Empfänger"), CB_Empfaenger);
        ef->addRow(QStringLiteral("Berichtsempfänger"), CB_Berichtsempfaenger);
        ef->addRow(QStringLiteral("Erhebungs-ID (0035)"), ED_ErhebungsID);
        left->addWidget(empf);
        auto* kopf = new QGroupBox(QStringLiteral("Kopfinformationen"));
        auto* kf = new QFormLayout(kopf);
        kf->addRow(QStringLiteral("Berichtseinheit-ID"), edit("KH_A12"));
        auto* bezug = new QHBoxLayout;
        ED_Jahr = new QLineEdit;
        ED_Monat = new QLineEdit;
        // Year and month are for display only. The period comes from the run data, and changing it
        // here would not reach the preparation.
        ED_Jahr->setReadOnly(true);
        ED_Monat->setReadOnly(true);
        bezug->addWidget(ED_Jahr);
        bezug->addWidget(ED_Monat);
        kf->addRow(QStringLiteral("Bezugsjahr /-monat"), bezug);
        LB_ZaehlerEingang = new QLabel;
        LB_ZaehlerAusgang = new QLabel;
        kf->addRow(QStringLiteral("letzter Beleg Eingang"), LB_ZaehlerEingang);
        kf->addRow(QStringLiteral("letzter Beleg Ausgang"), LB_ZaehlerAusgang);
        MM_Bemerkung = new QPlainTextEdit;
        MM_Bemerkung->setMaximumHeight(60);
        kf->addRow(QStringLiteral("Bemerkung"), MM_Bemerkung);
        left->addWidget(kopf);
        CB_Test = new QCheckBox(QStringLiteral("Testmeldung"));
        left->addWidget(CB_Test);
        layout->addLayout(left);
        MM_Protokoll = new QPlainTextEdit;
        MM_Protokoll->setReadOnly(true);
        // Without wrapping and with a fixed-width font, columns in the log lines stay aligned.
        MM_Protokoll->setLineWrapMode(QPlainTextEdit::NoWrap);
        MM_Protokoll->setFont(QFont(QStringLiteral("Monospace")));
        layout->addWidget(MM_Protokoll, 1);
        connect(SB_Save, &QPushButton::clicked, this, [this] { SB_SaveClick(); });
        connect(SB_Daten, &QPushButton::clicked, this, [this] { SB_DatenClick(); });
        connect(SB_Online, &QPushButton::clicked, this, [this] { SB_OnlineClick(); });
        connect(SpeedButton1, &QPushButton::clicked, this, [this] {
            // The hook is optional and is tested at the click, so a window without it simply shows
            // no notice.
            if (m_hooks.hinweis)
                m_hooks.hinweis(QString::fromUtf8(kOnlineHinweis));
        });
    });
}

// Closing the window saves the settings without asking. The check keeps a window that was never
// activated from overwriting the stored record with its empty fields. Saving has to come before
// Close, because speichern does nothing on a closed query.
TFrm_Online::~TFrm_Online()
{
    kh::runTagged(QStringLiteral("ISOL-(6)"), [&] {
        if (m_activated) {
            speichern();
            m_is.Qy_OLParameter.Close();
        }
    });
}

// The base class is called on each activation, but the loading below runs only on the first.
// Without the early return, coming back from another window would replace unsaved input with the
// stored values. The run data must therefore hold the month before the window is first activated.
void TFrm_Online::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    kh::runTagged(QStringLiteral("ISOL-(4)"), [&] {
        kh::db::Query& ol = m_is.Qy_OLParameter;
        if (!ol.Active())
            ol.Open();
        m_activated = true;
        ED_Jahr->setText(m_is.onlineLauf.JahrText);
        ED_Monat->setText(m_is.onlineLauf.MonatText);
        // The last document numbers go from the record into the shared run data, which the
        // preparation is given later; the labels only mirror them.
        m_is.onlineLauf.ZaehlerEingang = int(ol.FieldByName(QStringLiteral("KH_I1")).asInteger());
        m_is.onlineLauf.ZaehlerVersendung = int(ol.FieldByName(QStringLiteral("KH_I2")).asInteger());
        LB_ZaehlerEingang->setText(QString::number(m_is.onlineLauf.ZaehlerEingang));
        LB_ZaehlerAusgang->setText(QString::number(m_is.onlineLauf.ZaehlerVersendung));
        for (auto it = edits.begin(); it != edits.end(); ++it)
            it.value()->setText(ol.FieldByName(it.key()).asString().trimmed());
        CB_Test->setChecked(ol.FieldByName(QStringLiteral("KH_L1")).asBoolean());
        kh::TDMBASIS basis(m_dm.DB());
        basis.Qy_B_Tastatur.Open();
        basis.Qy_B_Tastatur.Close();
        QStringList items, values;
        // Fills two parallel lists, display text and code, which are paired by index below. A
        // missing code would come out as an empty string through value(i).
        basis.EinlesenInComponent(items, values, kh::ListRegionen);
        // Both boxes offer the regions plus "00"; the code "99" is added afterwards to the
        // receiver alone. The code is kept as item data, which is what gets stored and compared,
        // so the display texts can change without touching saved settings.
        for (QComboBox* box : {CB_Empfaenger, CB_Berichtsempfaenger}) {
            box->clear();
            for (int i = 0; i < items.size(); ++i)
                box->addItem(items[i], values.value(i));
            box->addItem(QStringLiteral("Statistische Bundesamt"), QStringLiteral("00"));
        }
        CB_Empfaenger->addItem(QStringLiteral("Gemeinsamer Datendurchgang"), QStringLiteral("99"));
        // Selecting has to wait until the boxes are filled. A stored code that matches no entry
        // makes findData return -1, which leaves the box without a selection, and SB_DatenClick
        // then refuses to prepare.
        CB_Empfaenger->setCurrentIndex(CB_Empfaenger->findData(ol.FieldByName(QStringLiteral("KH_A10")).asString().trimmed()));
        CB_Berichtsempfaenger->setCurrentIndex(
            CB_Berichtsempfaenger->findData(ol.FieldByName(QStringLiteral("KH_A11")).asString().trimmed()));
    });
}

// Writes all line edits, both receiver codes and the test flag into the parameter record in one
// Edit/Post. The counters KH_I1 and KH_I2 are not touched here. A closed query makes this a no-op.
void TFrm_Online::speichern()
{
    kh::db::Query& ol = m_is.Qy_OLParameter;
    if (!ol.Active())
        return;
    ol.Edit();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        ol.FieldByName(it.key()).setValue(it.value()->text().trimmed());
    // With nothing selected, currentData is an invalid variant and an empty string is stored.
    ol.FieldByName(QStringLiteral("KH_A10")).setValue(CB_Empfaenger->currentData().toString());
    ol.FieldByName(QStringLiteral("KH_A11")).setValue(CB_Berichtsempfaenger->currentData().toString());
    ol.FieldByName(QStringLiteral("KH_L1")).setValue(CB_Test->isChecked());
    ol.Post();
}

void TFrm_Online::SB_SaveClick()
{
    kh::runTagged(QStringLiteral("ISOL-(14)"), [&] { speichern(); });
}

// Saves first, so that the record agrees with the screen before the message is built, then runs
// the preparation with the header values taken from the controls. The protocol pane is cleared, so
// it shows this run only.
void TFrm_Online::SB_DatenClick()
{
    kh::runTagged(QStringLiteral("ISOL-(10) "), [&] {
        speichern();
        MM_Protokoll->clear();
        // Both receivers are required. The settings have already been saved at this point, so the
        // other input is kept when the run is refused.
        if (CB_Empfaenger->currentIndex() < 0 || CB_Berichtsempfaenger->currentIndex() < 0)
            throw kh::TaggedError(QStringLiteral("Empfänger oder Berichtsempfänger nicht gewählt"));
        IntraOnline online(m_is);
        // The rules class has no user interface of its own: its log lines and its question about
        // overwriting reach the user through these two callbacks.
        online.protokoll = [this](const QString& s) { MM_Protokoll->appendPlainText(s); };
        online.ueberschreiben = [](const QString& frage) { return kh::askYesNo(frage); };
        const OnlineKopf kopf{CB_Empfaenger->currentData().toString(), CB_Berichtsempfaenger->currentData().toString(),
                              ED_ErhebungsID->text(), MM_Bemerkung->toPlainText()};
        // Cleared before the run, so datei() gives the new file after a success and an empty
        // string otherwise, never the file of an earlier run.
        m_datei.clear();
        QString datei;
        if (online.aufbereiten(m_is.onlineLauf, kopf, m_dm.ExportVerzeichnis, datei))
            m_datei = datei;
        // Read again from the run data, whether or not the preparation succeeded.
        LB_ZaehlerEingang->setText(QString::number(m_is.onlineLauf.ZaehlerEingang));
        LB_ZaehlerAusgang->setText(QString::number(m_is.onlineLauf.ZaehlerVersendung));
    });
}

// Starts the sender program, if a hook is set, and then saves the protocol pane as a log. The log
// is written without a hook as well.
void TFrm_Online::SB_OnlineClick()
{
    kh::runTagged(QStringLiteral("ISOL-(12) "), [&] {
        // The argument is built from the export directory, the same one the preparation was given,
        // and not from the name of the last file.
        if (m_hooks.programm)
            m_hooks.programm(senderProgramm(m_dm.ProgrammVerzeichnis), {senderArgument(m_dm.ExportVerzeichnis)});
        // The pane's text is cut back into single lines for the log. An empty file name means that
        // it was not saved, and only that case is reported.
        const QString file = kh::SaveAutoLogFile(m_dm.LogVerzeichnis, QStringLiteral("INTRA"),
                                                 MM_Protokoll->toPlainText().split(QLatin1Char('\n')));
        if (file.isEmpty())
            kh::showInformation(QStringLiteral("INTRA nicht gespeichert"));
    });
}

} // namespace kh::khintrastat
