/*
 * Enters one new row in a notes dataset through a modal window and either posts or cancels it.
 * NeuenTermin checks the user's right and runs the window; the constructor picks the dataset and
 * binds the controls, and the first FormShow appends the row. From then on the controls and F5/F6
 * write to the dataset, and Pruefen reads the same fields before a Post. The save button and the
 * cancel path both leave through schliessen, and the destructor cancels a row that is still being
 * edited.
 */
#include "core/ui/TFrm_NotizNeu.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Query.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

QLabel* hinweis(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont small = label->font();
    small.setPixelSize(10);
    label->setFont(small);
    return label;
}

void setzen(kh::db::DataSet& ds, const char* feld, const QVariant& wert)
{
    ds.FieldByName(QString::fromLatin1(feld)).setValue(wert);
}

} // namespace

// There is one shared instance, created at the first call. The caller gets a reference, so the
// program installs its pick lists by assigning to the members.
TerminPicklisten& terminPicklisten()
{
    static TerminPicklisten listen;
    return listen;
}

// Takes a snapshot of the names, user lists and pick lists, so pick lists installed later do not
// reach an environment already built. The connection pointer and the lambdas refer to dm itself,
// which must therefore outlive the returned object and the window that uses it.
TerminUmgebung terminUmgebung(TDM_DB& dm)
{
    TerminUmgebung env;
    env.connection = &dm.DB();
    env.recht = [&dm](int recht) { return dm.CheckUserRecht(recht); };
    env.benutzer = dm.Benutzer.name;
    env.benutzerIds = dm.MSH_SYSTEM.value(QStringLiteral("USER"));
    env.benutzerNamen = dm.MSH_SYSTEM.value(QStringLiteral("USERNAME"));
    env.sucheKunden = terminPicklisten().kunden;
    env.sucheLiefer = terminPicklisten().lieferanten;
    env.ladeHilfeKontext = [&dm](QObject* form) { dm.LoadHelpContext(form); };
    return env;
}

// The row is not created here but at the first FormShow. The additional reference is cut to 15
// characters, the same limit the field ED_Referenz1 sets for typing: of a reference with 18
// characters the first 15 are kept.
TFrm_NotizNeu::TFrm_NotizNeu(TerminUmgebung umgebung, kh::db::DataSet* notizen, qint64 adresse,
                             const QString& referenz, QWidget* parent)
    : TFrm_Standard(parent)
    , m_env(std::move(umgebung))
    , m_adresse(adresse)
    , m_referenz(referenz.left(15))
{
    setObjectName(QStringLiteral("Frm_NotizNeu"));
    setWindowTitle(QStringLiteral("Neuen Termin/Notiz"));
    DesignHeight = 430;
    DesignWidth = 500;
    resize(DesignWidth, DesignHeight);
    SB_Notiz->setEnabled(false);

    // A dataset passed in stays the caller's: m_ds only points to it, and it must live as long as
    // the window. Qy_Termine is set only in the other branch, and the closing code tests it, so
    // the window closes its own query but not the caller's dataset.
    if (notizen) {
        m_ds = notizen;
    } else {
        Qy_Termine = std::make_unique<kh::db::Query>(*m_env.connection,
                                                     QStringLiteral("SELECT * FROM NOTIZEN WHERE NO_ART='T'"));
        Qy_Termine->setName(QStringLiteral("Qy_Termine"));
        // The new row is appended and posted through this same query, so its result has to be
        // writable.
        Qy_Termine->setRequestLive(true);
        m_ds = Qy_Termine.get();
    }

    auto* gruppe = new QGroupBox(QStringLiteral("Neuen Termin eintragen"), Client);
    CB_Verantwortlich = new QComboBox(gruppe);
    CB_Verantwortlich->setObjectName(QStringLiteral("CB_Verantwortlich"));
    ED_Termindatum = new QDateEdit(gruppe);
    ED_Termindatum->setObjectName(QStringLiteral("ED_Termindatum"));
    ED_Termindatum->setCalendarPopup(true);
    ED_Termindatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    ED_Termindatum->setMinimumDate(QDate(1900, 1, 1));
    ED_Betreff = new QLineEdit(gruppe);
    ED_Betreff->setObjectName(QStringLiteral("ED_Betreff"));
    ED_Betreff->setMaxLength(50);
    ME_Text = new QPlainTextEdit(gruppe);
    ME_Text->setObjectName(QStringLiteral("ME_Text"));
    ED_Referenz = new QLineEdit(gruppe);
    ED_Referenz->setObjectName(QStringLiteral("ED_Referenz"));
    SB_Referenz = new QToolButton(gruppe);
    SB_Referenz->setObjectName(QStringLiteral("SB_Referenz"));
    SB_Referenz->setText(QStringLiteral("..."));
    // Without a focus policy a click on the button leaves the cursor where it was. Focus in
    // ED_Referenz thus stays there, and FormKeyPress accepts F5 and F6 only in that field.
    SB_Referenz->setFocusPolicy(Qt::NoFocus);
    PM_Adresse = new QMenu(this);
    PM_Adresse->setObjectName(QStringLiteral("PM_Adresse"));
    connect(PM_Adresse->addAction(QStringLiteral("Kunden")), &QAction::triggered, this, [this] { KundeWaehlen(); });
    connect(PM_Adresse->addAction(QStringLiteral("Lieferanten")), &QAction::triggered, this,
            [this] { LieferantWaehlen(); });
    connect(SB_Referenz, &QToolButton::clicked, this, [this] { PM_Adresse->popup(QCursor::pos()); });
    ED_Referenz1 = new QLineEdit(gruppe);
    ED_Referenz1->setObjectName(QStringLiteral("ED_Referenz1"));
    ED_Referenz1->setMaxLength(15);
    CB_Erledigt = new QCheckBox(QStringLiteral("erledigt"), gruppe);
    CB_Erledigt->setObjectName(QStringLiteral("CB_Erledigt"));
    LB_Benutzer = new QLabel(gruppe);
    LB_Benutzer->setObjectName(QStringLiteral("LB_Benutzer"));
    LB_Aenderung = new QLabel(gruppe);
    LB_Aenderung->setObjectName(QStringLiteral("LB_Aenderung"));

    auto* referenzZeile = new QHBoxLayout;
    referenzZeile->addWidget(ED_Referenz, 1);
    referenzZeile->addWidget(SB_Referenz);
    auto* felder = new QFormLayout(gruppe);
    felder->addRow(QStringLiteral("Verantwortlich"), CB_Verantwortlich);
    felder->addRow(QStringLiteral("Termindatum"), ED_Termindatum);
    felder->addRow(QStringLiteral("Betreff / Textinformation"), ED_Betreff);
    felder->addRow(QString(), ME_Text);
    felder->addRow(QStringLiteral("Adressreferenz"), referenzZeile);
    felder->addRow(QString(), hinweis(QStringLiteral("F5-Kundensuche   F6-Lieferantensuche"), gruppe));
    felder->addRow(QStringLiteral("Zusatzreferenz"), ED_Referenz1);
    felder->addRow(QString(), hinweis(QStringLiteral("Belegnummer oder leer"), gruppe));
    felder->addRow(QString(), CB_Erledigt);
    felder->addRow(QStringLiteral("Benutzer"), LB_Benutzer);
    felder->addRow(QStringLiteral("Änderungsdatum"), LB_Aenderung);

    Sb_save = new QPushButton(QStringLiteral("Termin speichern"), Client);
    Sb_save->setObjectName(QStringLiteral("Sb_save"));
    SB_Abbruch = new QPushButton(QStringLiteral("Abbruch"), Client);
    SB_Abbruch->setObjectName(QStringLiteral("SB_Abbruch"));
    // In a QDialog, Enter presses an auto-default button. That would save or cancel while the user
    // only wants to move on to the next field.
    for (QPushButton* b : {Sb_save, SB_Abbruch})
        b->setAutoDefault(false);
    connect(Sb_save, &QPushButton::clicked, this, [this] { SpeichernClick(); });
    connect(SB_Abbruch, &QPushButton::clicked, this, [this] { reject(); });
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(Sb_save);
    knoepfe->addWidget(SB_Abbruch);
    auto* layout = new QVBoxLayout(Client);
    layout->addWidget(gruppe, 1);
    layout->addLayout(knoepfe);

    runTagged(QStringLiteral("TNEU-(2) "), [this] {
        if (m_env.ladeHilfeKontext)
            m_env.ladeHilfeKontext(this);
        // The names are shown, the login names stored; a user without a
        // name is shown by his login name.
        for (int i = 0; i < m_env.benutzerIds.size(); ++i) {
            // value(i) gives an empty string when the name list is shorter than the list of login
            // names, where at(i) would run past the end. With the ids "A", "B" and the single name
            // "Anna" the box shows "Anna" and "B". The login name goes along as item data.
            const QString name = m_env.benutzerNamen.value(i).trimmed();
            CB_Verantwortlich->addItem(name.isEmpty() ? m_env.benutzerIds.at(i) : name, m_env.benutzerIds.at(i));
        }
        // A combo box selects its first entry by itself when it is filled. Index -1 removes that
        // choice, so no user is put forward as responsible without being chosen.
        CB_Verantwortlich->setCurrentIndex(-1);
    });

    // Needs m_ds, which was chosen above. Pruefen looks at the dataset fields and not at the
    // controls, so an input counts for the checks only through its binding here.
    m_binder = new DataBinder(*m_ds, this);
    m_binder->bind(CB_Verantwortlich, QStringLiteral("NO_USERID"));
    m_binder->bind(ED_Termindatum, QStringLiteral("NO_TERMINDAT"));
    m_binder->bind(ED_Betreff, QStringLiteral("NO_BETREFF"));
    m_binder->bind(ME_Text, QStringLiteral("NO_TEXT"));
    m_binder->bind(ED_Referenz, QStringLiteral("NO_REFERENZ"));
    m_binder->bind(ED_Referenz1, QStringLiteral("NO_REFERENZ1"));
    m_binder->bind(CB_Erledigt, QStringLiteral("NO_ERLEDIGT"));
}

TFrm_NotizNeu::~TFrm_NotizNeu()
{
    // Exactly one new row per window: never leave it half entered.
    runIgnoringErrors([this] {
        // The flag restricts the Cancel to a row this window appended; a caller's dataset that is
        // being edited for another reason is left alone if the window was never shown. After a
        // successful Post or Cancel the dataset is no longer editing and nothing happens. Errors
        // are swallowed because an exception must not leave a destructor.
        if (m_zeileAngelegt && m_ds->isEditing())
            m_ds->Cancel();
        if (Qy_Termine && Qy_Termine->Active())
            Qy_Termine->Close();
    });
}

void TFrm_NotizNeu::FormShow()
{
    TFrm_Standard::FormShow();
    // The window can be shown more than once, but only the first successful Append counts. If
    // opening or appending fails, the flag stays false and the next show tries again.
    if (!m_zeileAngelegt)
        runTagged(QStringLiteral("TNEU-(4) "), [this] { neueZeile(); });
}

void TFrm_NotizNeu::neueZeile()
{
    if (!m_ds->Active())
        m_ds->Open();
    m_ds->Append();
    // Set directly after Append and before the fields are filled: should one of the assignments
    // below throw, the destructor still knows that there is a row to cancel.
    m_zeileAngelegt = true;
    // Read once, so that the stored change date and the one displayed come from the same moment.
    const QDateTime jetzt = QDateTime::currentDateTime();
    setzen(*m_ds, "NO_ART", QStringLiteral("T"));
    setzen(*m_ds, "NO_USER", m_env.benutzer);
    setzen(*m_ds, "NO_AENDAT", jetzt);
    // Address 0 stands for "no address"; the field is then left untouched, as is the additional
    // reference when it is empty.
    if (m_adresse != 0)
        setzen(*m_ds, "NO_REFERENZ", m_adresse);
    if (!m_referenz.isEmpty())
        setzen(*m_ds, "NO_REFERENZ1", m_referenz);
    LB_Benutzer->setText(m_env.benutzer);
    LB_Aenderung->setText(QLocale(QLocale::German).toString(jetzt, QStringLiteral("dd.MM.yyyy hh:mm")));
    CB_Verantwortlich->setFocus();
}

bool TFrm_NotizNeu::Pruefen()
{
    // Blanks count as empty: a subject of three spaces is trimmed to nothing and gives "Betreff
    // fehlt".
    auto leer = [this](const char* feld) {
        const kh::db::Field& f = m_ds->FieldByName(QString::fromLatin1(feld));
        return f.isNull() || f.asString().trimmed().isEmpty();
    };
    struct Pruefung
    {
        const char* feld;
        const char* meldung;
        QWidget* control;
    };
    // The order of the entries is the order of the checks. If both subject and date are missing,
    // only the message for the subject appears and the cursor goes there; the date is reported at
    // the next attempt.
    const Pruefung pruefungen[] = {
        {"NO_USERID", "Verantwortlicher fehlt", CB_Verantwortlich},
        {"NO_BETREFF", "Betreff fehlt", ED_Betreff},
        {"NO_TERMINDAT", "Datum fehlt", ED_Termindatum},
    };
    for (const Pruefung& p : pruefungen) {
        if (leer(p.feld)) {
            showInformation(QString::fromUtf8(p.meldung));
            p.control->setFocus();
            return false;
        }
    }
    return true;
}

void TFrm_NotizNeu::SpeichernClick()
{
    if (!Pruefen())
        return;
    // The result of runTagged decides whether the window closes: after a failed Post it stays open
    // and the input is kept. If the dataset is not editing there is nothing to post, and the
    // window closes as accepted.
    const bool gespeichert = runTagged(QStringLiteral("TNEU-(6) "), [this] {
        if (m_ds->isEditing())
            m_ds->Post();
    });
    if (gespeichert)
        schliessen(QDialog::Accepted);
}

// QDialog also sends Escape and the window's close button through reject, so the question about
// saving covers these ways out as well as the button "Abbruch".
void TFrm_NotizNeu::reject()
{
    bool schliessenOk = true;
    runTagged(QStringLiteral("TNEU-(6) "), [&] {
        if (!m_ds->isEditing())
            return;
        const int antwort = prompts().show(PromptKind::Warning, QString(), QStringLiteral("Termin speichern ?"),
                                           PromptYes | PromptNo);
        // Anything other than Yes discards the row; there is no answer that returns to the input.
        if (antwort != PromptYes) {
            m_ds->Cancel();
            return;
        }
        // A failing check keeps the window open with what was typed.
        if (!Pruefen()) {
            schliessenOk = false;
            return;
        }
        // The flag keeps the window open after a failed Post, and the rethrow hands the error on
        // to runTagged, which would otherwise not learn of it.
        try {
            m_ds->Post();
        } catch (...) {
            schliessenOk = false;
            throw;
        }
    });
    // The dialog result is Rejected even when the user answered Yes and the row was posted, so
    // this result does not tell whether an appointment was stored.
    if (schliessenOk)
        schliessen(QDialog::Rejected);
}

// Ends the dialog with done() and not with reject(), since reject is overridden here and calls
// this method itself.
void TFrm_NotizNeu::schliessen(int result)
{
    runTagged(QStringLiteral("TNEU-(6) "), [this] {
        if (Qy_Termine && Qy_Termine->Active())
            Qy_Termine->Close();
    });
    done(result);
}

// A pick list left without a choice returns a null value, and the reference already entered stays.
// Otherwise the key is written to the dataset field as trimmed text, after switching the dataset
// to edit mode if needed.
void TFrm_NotizNeu::referenzUebernehmen(const QVariant& schluessel)
{
    if (schluessel.isNull() || !schluessel.isValid())
        return;
    runTagged(QStringLiteral("TNEU-(4) "), [&] {
        if (!m_ds->isEditing())
            m_ds->Edit();
        m_ds->FieldByName(QStringLiteral("NO_REFERENZ")).setAsString(schluessel.toString().trimmed());
    });
}

// An environment may come without a pick list. Calling an empty std::function throws, so the key
// then simply does nothing; the supplier search works the same way.
void TFrm_NotizNeu::KundeWaehlen()
{
    if (m_env.sucheKunden)
        referenzUebernehmen(m_env.sucheKunden());
}

void TFrm_NotizNeu::LieferantWaehlen()
{
    if (m_env.sucheLiefer)
        referenzUebernehmen(m_env.sucheLiefer());
}

// F5 and F6 are search keys only while the cursor is in the address reference. Returning true
// marks the key as handled; in other fields both keys go to the base class.
bool TFrm_NotizNeu::FormKeyPress(QKeyEvent* event)
{
    if (focusWidget() == ED_Referenz) {
        if (event->key() == Qt::Key_F5) {
            KundeWaehlen();
            return true;
        }
        if (event->key() == Qt::Key_F6) {
            LieferantWaehlen();
            return true;
        }
    }
    // The memo takes Enter as a new line; elsewhere Enter moves on.
    return TFrm_Standard::FormKeyPress(event);
}

// An environment without a rights check is treated like a missing right. The window lives on the
// stack and exec blocks, so its destructor has dealt with an unfinished row before this function
// returns; a passed dataset must stay valid until then.
void NeuenTermin(TerminUmgebung umgebung, kh::db::DataSet* notizen, qint64 adresse, const QString& referenz)
{
    if (!umgebung.recht || !umgebung.recht(16))
        return;
    TFrm_NotizNeu window(std::move(umgebung), notizen, adresse, referenz, QApplication::activeWindow());
    window.exec();
}

// Without a connected central data module it returns silently. The check has to come first because
// terminUmgebung dereferences the module and takes its connection.
void NeuenTermin(kh::db::DataSet* notizen, qint64 adresse, const QString& referenz)
{
    if (!DM_DB || !DM_DB->Connected())
        return;
    NeuenTermin(terminUmgebung(*DM_DB), notizen, adresse, referenz);
}

} // namespace kh
