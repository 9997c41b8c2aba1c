/*
 * Shows the payment data of the dataset's current document in a dialog and lets the user change
 * the paid flag, the due date, the payment kind and, after unlocking them, the paid and deducted
 * sums. Some controls are bound through the DataBinder; the plain edits are filled by anzeigen()
 * when the dataset reports a change, and the two sums are written back by betragGeaendert().
 * Changes stay in the dataset's pending edit until the user moves on or closes; both ways lead
 * through Speichern(), which hands the record to the payments module.
 */
#include "documentflow/ui/Tfrm_BelegZAInfo.h"

#include "documentflow/TDMOP.h"

#include "core/base/Currency.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

QLineEdit* anzeige(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

// Both references are kept, so the module and the dataset have to outlive the dialog.
Tfrm_BelegZAInfo::Tfrm_BelegZAInfo(TDMOP& dm, db::DataSet& beleg, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_beleg(beleg)
{
    setObjectName(QStringLiteral("Tfrm_BelegZAInfo"));
    setWindowTitle(QStringLiteral("Beleginformation"));
    setSizeGripEnabled(true);
    runTagged(QStringLiteral("BZAI-(0) "), [&] {
        m_binder = new DataBinder(beleg, this);
        auto* body = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        struct Feld { const char* titel; const char* feld; };
        const Feld felder[] = {{"Kennung", "BE_KENNZEICHEN"}, {"", "BE_BELEGART"}, {"Belegnummer", "BE_NUMMER"},
                               {"Name", "BE_NAME1"}, {"Name2", "BE_NAME2"}, {"Strasse", "BE_STRASSE"},
                               {"Ort", "BE_ORT"}, {"Warenwert", "BE_NETTOWARENWERT"}, {"Netto", "BE_NETTO"},
                               {"Brutto", "BE_BRUTTO"}, {"OP-Betrag", "BE_OP"}, {"Belegdatum", "BE_DATUM"},
                               {"Beleg-Nr d. Lief.", "BE_NUMMER_LIEFERANT"}, {"ZB/Z.-Tage", "BE_ZB"},
                               {"", "BE_ZBTAGE"}};
        for (const Feld& f : felder) {
            // Fields the dataset lacks get no row, so the dialog can be opened on datasets with
            // differing field lists.
            if (!beleg.FindField(QString::fromLatin1(f.feld)))
                continue;
            QLineEdit* e = anzeige(this, QString::fromLatin1(f.feld));
            m_anzeigen.append({e, QString::fromLatin1(f.feld)});
            form->addRow(QString::fromUtf8(f.titel), e);
        }
        // The paid and deducted sums are shown like the others; after the
        // switch what is typed goes to the document.
        DBE_Zahlbetrag = anzeige(this, QStringLiteral("DBE_Zahlbetrag"));
        m_anzeigen.append({DBE_Zahlbetrag, QStringLiteral("BE_ZAHLBETRAG")});
        // textEdited fires for typing but not for setText, so filling the edit from the dataset
        // does not write back into it.
        connect(DBE_Zahlbetrag, &QLineEdit::textEdited, this,
                [this] { betragGeaendert(DBE_Zahlbetrag, QStringLiteral("BE_ZAHLBETRAG")); });
        form->addRow(QStringLiteral("Zahlbetrag"), DBE_Zahlbetrag);
        DBE_SKBetrag = anzeige(this, QStringLiteral("DBE_SKBetrag"));
        m_anzeigen.append({DBE_SKBetrag, QStringLiteral("BE_SKBETRAG")});
        connect(DBE_SKBetrag, &QLineEdit::textEdited, this,
                [this] { betragGeaendert(DBE_SKBetrag, QStringLiteral("BE_SKBETRAG")); });
        form->addRow(QStringLiteral("Skonto"), DBE_SKBetrag);
        DBC_Zahlung = new QCheckBox(QStringLiteral("bezahlt"), this);
        DBC_Zahlung->setObjectName(QStringLiteral("DBC_Zahlung"));
        m_binder->bind(DBC_Zahlung, QStringLiteral("BE_ZAHLUNG"));
        form->addRow(QString(), DBC_Zahlung);
        DBE_Falldat = new QDateEdit(this);
        DBE_Falldat->setObjectName(QStringLiteral("DBE_Falldat"));
        DBE_Falldat->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_binder->bind(DBE_Falldat, QStringLiteral("BE_FALLDAT"));
        form->addRow(QStringLiteral("Fälligkeit"), DBE_Falldat);
        DBLC_Zahlart = new QComboBox(this);
        DBLC_Zahlart->setObjectName(QStringLiteral("DBLC_Zahlart"));
        // The payment kinds: code-list rows "ZA", shown by KH_A1, stored by KH_IND1.
        m_zahlarten = new db::Query(dm.DB(), QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = 'ZA' ORDER BY KH_IND1"));
        runTagged(QStringLiteral("BZAI-(2) "), [&] {
            m_zahlarten->Open();
            for (m_zahlarten->First(); !m_zahlarten->Eof(); m_zahlarten->Next())
                DBLC_Zahlart->addItem(m_zahlarten->FieldByName(QStringLiteral("KH_A1")).asString(),
                                      m_zahlarten->FieldByName(QStringLiteral("KH_IND1")).asInteger());
        });
        m_binder->bind(DBLC_Zahlart, QStringLiteral("BE_ZAHLART"));
        form->addRow(QStringLiteral("Zahlart =>"), DBLC_Zahlart);
        body->addLayout(form);

        auto* unten = new QHBoxLayout;
        Navigator = new DBNavigator(this, DBNavigator::Moving);
        Navigator->setDataSet(&beleg);
        // Moving on stores the change first, through the module.
        Navigator->beforeAction = [this](DBNavigator::Button) { return Speichern(); };
        unten->addWidget(Navigator);
        BT_Betraege = new QPushButton(QStringLiteral("Beträge ändern"), this);
        BT_Betraege->setObjectName(QStringLiteral("BT_Betraege"));
        // Without this, Enter in an edit field could press the button, as push buttons in a
        // QDialog are auto-default.
        BT_Betraege->setAutoDefault(false);
        connect(BT_Betraege, &QPushButton::clicked, this, [this] { BetraegeUmschalten(); });
        unten->addWidget(BT_Betraege);
        unten->addStretch(1);
        BT_Schliessen = new QPushButton(QStringLiteral("Schließen"), this);
        BT_Schliessen->setObjectName(QStringLiteral("BT_Schliessen"));
        BT_Schliessen->setAutoDefault(false);
        connect(BT_Schliessen, &QPushButton::clicked, this, [this] { accept(); });
        unten->addWidget(BT_Schliessen);
        body->addLayout(unten);
        m_binder->refresh();
        beleg.addListener(this);
        // The listener hears later changes, so the first fill is done by hand.
        anzeigen();
    });
}

// The query is held by a plain pointer and deleted here, after the dialog has stopped listening.
Tfrm_BelegZAInfo::~Tfrm_BelegZAInfo()
{
    stopListening();
    delete m_zahlarten;
}

// Refills the displays on events that may have changed values. A mere state change, such as the
// switch to editing made by betragGeaendert(), is left out.
void Tfrm_BelegZAInfo::dataSetEvent(db::DataSet&, db::DataSetEvent event, const db::Field* field)
{
    // A sum being typed keeps its text.
    if (event == db::DataSetEvent::FieldChanged && field
        && (field->key() == QLatin1String("BE_ZAHLBETRAG") || field->key() == QLatin1String("BE_SKBETRAG")))
        return;
    if (event != db::DataSetEvent::StateChanged)
        runIgnoringErrors([this] { anzeigen(); });
}

// With a closed or empty dataset the displays are blanked. Equal text is not set again, since
// setText would move the cursor to the end and drop the selection.
void Tfrm_BelegZAInfo::anzeigen()
{
    const bool daten = m_beleg.Active() && !m_beleg.IsEmpty();
    for (const auto& [edit, feld] : m_anzeigen) {
        db::Field* f = daten ? m_beleg.FindField(feld) : nullptr;
        const QString text = f ? f->asString() : QString();
        if (edit->text() != text)
            edit->setText(text);
    }
}

// An empty edit counts as 0, while text that cannot be parsed leaves the field at its last value.
// The dataset is put into edit mode first if needed, which is also what makes Speichern() store
// the change later.
void Tfrm_BelegZAInfo::betragGeaendert(QLineEdit* edit, const QString& feld)
{
    runTagged(QStringLiteral("BZAI-(2) "), [&] {
        if (edit->isReadOnly() || !m_beleg.Active() || m_beleg.IsEmpty())
            return;
        const auto betrag = Currency::parse(edit->text().isEmpty() ? QStringLiteral("0") : edit->text());
        if (!betrag)
            return;
        if (!m_beleg.isEditing())
            m_beleg.Edit();
        m_beleg.FieldByName(feld).setAsCurrency(*betrag);
    });
}

// The state of DBE_Zahlbetrag decides for both edits, so they are locked and unlocked together.
// Locking again does not undo what was typed.
void Tfrm_BelegZAInfo::BetraegeUmschalten()
{
    const bool offen = DBE_Zahlbetrag->isReadOnly();
    DBE_Zahlbetrag->setReadOnly(!offen);
    DBE_SKBetrag->setReadOnly(!offen);
}

// If storing fails, the edit is cancelled, so the pending changes are dropped. The rethrow lets
// runTagged see the error, and its result is what the navigator's beforeAction gets. With no edit
// pending nothing is stored.
bool Tfrm_BelegZAInfo::Speichern()
{
    return runTagged(QStringLiteral("BZAI-(4) "), [&] {
        if (m_beleg.isEditing()) {
            try {
                m_dm.BelegZAInfoSpeichern(m_beleg);
            } catch (...) {
                m_beleg.Cancel();
                throw;
            }
        }
    });
}

// QDialog sends both accept() and reject() through here, so closing with Escape stores pending
// changes too.
void Tfrm_BelegZAInfo::done(int result)
{
    Speichern();
    if (m_zahlarten)
        runIgnoringErrors([&] { m_zahlarten->Close(); });
    m_beleg.removeListener(this);
    QDialog::done(result);
}

// Blocks until the dialog is closed and returns its result code.
int BelegZAInfo(TDMOP& dm, db::DataSet& beleg, QWidget* parent)
{
    Tfrm_BelegZAInfo dialog(dm, beleg, parent);
    return dialog.exec();
}

} // namespace kh
