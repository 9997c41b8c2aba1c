/*
 * Shows one order record in a modal dialog and edits its remarks, transport and cost fields in
 * place. The text editors and combo boxes write through a DataBinder and the two time fields
 * through DateTimeEdit, all into the data set passed in, while numbers, names and totals are
 * display only. ZeigeAuftragsInfo creates the dialog, lets FormActivate fill the combo boxes from
 * the database and runs it. The record is posted by SpeichernClick, which also runs on closing, so
 * leaving the dialog does not discard changes.
 */
#include "documentflow/ui/TFrm_Auftraginfo.h"

#include "documentflow/ui/FieldDisplay.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// A date-time field as text "dd.MM.yyyy hh:mm", written back on leaving.
class DateTimeEdit : public QLineEdit
{
public:
    // Reads the field once, here, and is not tied to the binder, so a later refresh does not reach
    // it. The data set is captured by reference and has to outlive the widget.
    DateTimeEdit(kh::db::DataSet& ds, const QString& field, QWidget* parent)
        : QLineEdit(parent)
    {
        // The mask has two spaces between date and time, and both format strings below must keep
        // them, or the text no longer parses.
        setInputMask(QStringLiteral("99.99.9999  99:99;_"));
        const QDateTime v = ds.FieldByName(field).asDateTime();
        if (v.isValid())
            setText(v.toString(QStringLiteral("dd.MM.yyyy  hh:mm")));
        connect(this, &QLineEdit::editingFinished, this, [&ds, field, this] {
            // The mask only demands digits. 31.02.2024 12:00 fits it but is no date, so the parse
            // fails and the field is set to an empty value.
            const QDateTime t = QDateTime::fromString(text(), QStringLiteral("dd.MM.yyyy  hh:mm"));
            // The data set must be in edit mode before a field is set; an edit already begun by
            // another control is simply continued.
            if (!ds.isEditing())
                ds.Edit();
            ds.FieldByName(field).setValue(t.isValid() ? QVariant(t) : QVariant());
        });
    }
};

} // namespace

TFrm_Auftraginfo::TFrm_Auftraginfo(kh::db::DataSet& auftrag, QWidget* parent)
    : QDialog(parent)
    , m_auftrag(auftrag)
{
    setObjectName(QStringLiteral("Frm_Auftraginfo"));
    setWindowTitle(QStringLiteral("Auftragsinformation"));
    m_binder = new DataBinder(auftrag, this);
    m_binder->setAutoEdit(true);
    auto* body = new QVBoxLayout(this);
    // Returns either a bound editor or a display for the field, so the layout code below can treat
    // both alike.
    auto edit = [&](const QString& field, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("DBE_") + field);
        // Shown, never written: numbers, names and the settled values.
        if (readOnly) {
            delete e;
            // The cast gives both branches the one return type a lambda needs. The editor made
            // above is gone with its DBE_ name, so only the editable fields carry that name.
            return static_cast<QLineEdit*>(new FieldDisplay(auftrag, field, this));
        }
        m_binder->bind(e, field);
        return e;
    };
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Auftrag"), this), 0, 0);
    top->addWidget(edit(QStringLiteral("AU_NR"), true), 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Datum"), this), 0, 2);
    top->addWidget(edit(QStringLiteral("AU_DATUM"), true), 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Kunde"), this), 1, 0);
    top->addWidget(edit(QStringLiteral("AU_KUNDE"), true), 1, 1);
    top->addWidget(edit(QStringLiteral("AU_KNAME"), true), 1, 2, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Kundenbeleg"), this), 1, 4);
    top->addWidget(edit(QStringLiteral("AU_KDBELEG"), true), 1, 5);
    top->addWidget(new QLabel(QStringLiteral("Lieferant"), this), 2, 0);
    top->addWidget(edit(QStringLiteral("AU_LIEFER"), true), 2, 1);
    top->addWidget(edit(QStringLiteral("AU_LNAME"), true), 2, 2, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Lieferbeleg"), this), 2, 4);
    top->addWidget(edit(QStringLiteral("AU_LIBELEG"), true), 2, 5);
    body->addLayout(top);

    auto* info = new QFormLayout;
    info->addRow(QStringLiteral("Bezeichnung / Bemerkungen (optional)"), edit(QStringLiteral("AU_BEZ"), false));
    auto* bem = new QPlainTextEdit(this);
    bem->setObjectName(QStringLiteral("DBM_AU_BEM"));
    m_binder->bind(bem, QStringLiteral("AU_BEM"));
    info->addRow(QString(), bem);
    info->addRow(QStringLiteral("Kunde Bem. 1"), edit(QStringLiteral("AU_KBEM1"), false));
    info->addRow(QStringLiteral("Kunde Bem. 2"), edit(QStringLiteral("AU_KBEM2"), false));
    info->addRow(QStringLiteral("Lieferant Bem. 1"), edit(QStringLiteral("AU_LBEM1"), false));
    info->addRow(QStringLiteral("Lieferant Bem. 2"), edit(QStringLiteral("AU_LBEM2"), false));
    info->addRow(QStringLiteral("gepl. Ladezeit"), new DateTimeEdit(auftrag, QStringLiteral("AU_LADEZEIT"), this));
    info->addRow(QStringLiteral("Ladeort"), edit(QStringLiteral("AU_LADEORT"), false));
    // The combo boxes are only created here; filling and binding them needs a connection and waits
    // for FormActivate.
    DBC_Spediteur = new QComboBox(this);
    DBC_Spediteur->setObjectName(QStringLiteral("DBC_Spediteur"));
    DBC_Spediteur->setEditable(true);
    DBC_KFZ = new QComboBox(this);
    DBC_KFZ->setObjectName(QStringLiteral("DBC_KFZ"));
    DBC_KFZ->setEditable(true);
    info->addRow(QStringLiteral("Spediteur"), DBC_Spediteur);
    info->addRow(QStringLiteral("KfZ-Kennzeichen"), DBC_KFZ);
    info->addRow(QStringLiteral("gepl Ankunftszeit"), new DateTimeEdit(auftrag, QStringLiteral("AU_ANKUNFT"), this));
    info->addRow(QStringLiteral("Frachtsatz"), edit(QStringLiteral("AU_FRACHTSATZ"), false));
    info->addRow(QStringLiteral("Nebenkosten"), edit(QStringLiteral("AU_NEBENKOSTEN"), false));
    body->addLayout(info);

    auto* werte = new QGroupBox(this);
    auto* wl = new QGridLayout(werte);
    wl->addWidget(new QLabel(QStringLiteral("EINKAUF"), werte), 0, 1);
    wl->addWidget(new QLabel(QStringLiteral("VERKAUF"), werte), 0, 2);
    wl->addWidget(new QLabel(QStringLiteral("Warenwert"), werte), 1, 0);
    wl->addWidget(new QLabel(QStringLiteral("Pfandwert"), werte), 2, 0);
    // AU_WERT1 and AU_WERT2 form the purchase column, AU_WERT3 and AU_WERT4 the sales column, each
    // with goods above deposit.
    wl->addWidget(edit(QStringLiteral("AU_WERT1"), true), 1, 1);
    wl->addWidget(edit(QStringLiteral("AU_WERT2"), true), 2, 1);
    wl->addWidget(edit(QStringLiteral("AU_WERT3"), true), 1, 2);
    wl->addWidget(edit(QStringLiteral("AU_WERT4"), true), 2, 2);
    wl->addWidget(new QLabel(QStringLiteral("Auftragserlös"), werte), 3, 0);
    wl->addWidget(edit(QStringLiteral("AU_WERT5"), true), 3, 1);
    body->addWidget(werte);

    auto* buttons = new QHBoxLayout;
    BB_Speichern = new QPushButton(QStringLiteral("speichern"), this);
    BB_Zurueck = new QPushButton(QStringLiteral("<- zurück"), this);
    buttons->addStretch();
    buttons->addWidget(BB_Speichern);
    buttons->addWidget(BB_Zurueck);
    body->addLayout(buttons);
    connect(BB_Speichern, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SpeichernClick(); }); });
    connect(BB_Zurueck, &QPushButton::clicked, this, &QDialog::accept);
    // FindField may return null for a field the data set lacks, which is skipped. The format shows
    // two decimals, 12.5 as 12.50, and is set before the refresh below so that the first display
    // already uses it.
    for (kh::db::Field* fld : {auftrag.FindField(QStringLiteral("AU_FRACHTSATZ")), auftrag.FindField(QStringLiteral("AU_NEBENKOSTEN"))})
        if (fld)
            fld->setDisplayFormat(QStringLiteral("0.00"));
    m_binder->refresh();
}

TFrm_Auftraginfo::~TFrm_Auftraginfo() = default;

// Fills both combo boxes from KHBASIS, each with the entries of its own KH_ART, and connects them
// to the order.
void TFrm_Auftraginfo::FormActivate(kh::db::Connection& conn)
{
    auto fill = [&](QComboBox* box, const char* art, const char* field) {
        // Filling changes the box, since the first item added becomes the current one. The
        // record's value is therefore read first and put back last; as the boxes are editable, it
        // shows even if the list does not contain it.
        const QString current = m_auftrag.FieldByName(QString::fromLatin1(field)).asString();
        box->clear();
        kh::db::Rows r = conn.select(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = ? ORDER BY KH_IND1"),
                                     {QString::fromLatin1(art)});
        while (r.next())
            box->addItem(r.value(0).toString().trimmed());
        // Bound only after the items are in, so that on the first call the filling does not pass
        // through the binder.
        m_binder->bind(box, QString::fromLatin1(field));
        box->setCurrentText(current);
    };
    fill(DBC_Spediteur, "SP", "AU_SPEDITEUR");
    fill(DBC_KFZ, "KFZ", "AU_KFZ");
}

// Posts only when an edit is open, so saving twice or closing an unchanged record does nothing.
void TFrm_Auftraginfo::SpeichernClick()
{
    if (m_auftrag.isEditing())
        m_auftrag.Post();
}

// Accept and reject both arrive here. If posting fails, the return skips QDialog::done, so the
// dialog stays open with the input still in it.
void TFrm_Auftraginfo::done(int result)
{
    // Closing keeps what was typed.
    if (!runTagged(QString(), [this] { SpeichernClick(); }))
        return;
    QDialog::done(result);
}

// Blocks until the dialog is closed, so auftrag has to stay valid just for this call. Without a
// connection the two combo boxes stay empty and unbound, while the other fields work as usual.
void ZeigeAuftragsInfo(kh::db::DataSet& auftrag, QWidget* parent)
{
    TFrm_Auftraginfo dialog(auftrag, parent);
    if (kh::db::Connection* conn = auftrag.connection())
        dialog.FormActivate(*conn);
    dialog.exec();
}

} // namespace kh
