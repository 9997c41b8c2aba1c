/*
 * Edits the parameter row of one customer in a dialog. The constructor builds the controls, opens
 * the row and lets load() copy its fields into them. From then on the controls are the working
 * copy: nothing typed reaches the row until post() runs store(), which writes all the fields back
 * together before the row's own checks. Neither saving nor cancelling closes the dialog;
 * cancelling reopens the row and refills the controls. An edit still pending when the dialog goes
 * away is dropped by the destructor.
 */
#include "exchange/khedi/ui/TFrm_EDIParam.h"

#include "core/app/Prompts.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kh::khedi {

TFrm_EDIParam::TFrm_EDIParam(kh::db::Connection& conn, qint64 kundenNr, const QString& name, QString exportDir,
                             QWidget* parent)
    : QDialog(parent), m_row(std::make_unique<EdiParameterRow>(conn, kundenNr)), m_exportDir(std::move(exportDir))
{
    setWindowTitle(QStringLiteral("EDI-Parameter"));
    setSizeGripEnabled(true);
    setMinimumSize(570, 400);
    auto* l = new QVBoxLayout(this);
    LB_Kunde = new QLabel(QString::number(kundenNr) + QLatin1Char(' ') + name, this);
    QFont f = LB_Kunde->font();
    f.setPointSize(f.pointSize() + 6);
    LB_Kunde->setFont(f);
    LB_Kunde->setStyleSheet(QStringLiteral("color: maroon;"));
    l->addWidget(LB_Kunde);
    auto* form = new QFormLayout;
    KH_IND3 = new QComboBox(this);
    // The blank entry with an empty code must stay first, because load() falls back to index 0
    // when the stored code is not in the list.
    KH_IND3->addItem(QString(), QString());
    for (const KonverterEintrag& k : konverterListe())
        KH_IND3->addItem(k.text, k.code);
    form->addRow(QStringLiteral("Konverter"), KH_IND3);
    // The three list numbers share one range. QSpinBox clamps what load() sets, so a value of
    // 1000000 would show as 999999.
    const auto spin = [this] {
        auto* s = new QSpinBox(this);
        s->setRange(0, 999999);
        return s;
    };
    KH_I1 = spin();
    KH_I2 = spin();
    KH_I3 = spin();
    form->addRow(QStringLiteral("RE-Liste von"), KH_I1);
    form->addRow(QStringLiteral("RE-Liste bis"), KH_I2);
    form->addRow(QStringLiteral("letzte RE-Liste "), KH_I3);
    KH_A1 = new QLineEdit(this);
    form->addRow(QStringLiteral("Headertext"), KH_A1);
    auto* nameRow = new QHBoxLayout;
    KH_A2 = new QLineEdit(this);
    KH_A5 = new QLineEdit(this);
    nameRow->addWidget(KH_A2);
    // The dot is only a label. KH_A2 and KH_A5 are loaded and stored as two fields without it.
    nameRow->addWidget(new QLabel(QStringLiteral("."), this));
    nameRow->addWidget(KH_A5);
    form->addRow(QStringLiteral("Dateiname"), nameRow);
    auto* dirRow = new QHBoxLayout;
    KH_A3 = new QLineEdit(this);
    BT_Dir = new QPushButton(QStringLiteral("..."), this);
    dirRow->addWidget(KH_A3);
    dirRow->addWidget(BT_Dir);
    form->addRow(QStringLiteral("Exportpfad"), dirRow);
    KH_A4 = new QLineEdit(this);
    KH_A4->setPlaceholderText(QStringLiteral("optional"));
    form->addRow(QStringLiteral("Referenz-Nr."), KH_A4);
    KH_A6 = new QLineEdit(this);
    form->addRow(QStringLiteral("E-Mailadresse"), KH_A6);
    KH_L1 = new QCheckBox(QStringLiteral("Dateiname + RL-Nummer"), this);
    form->addRow(QString(), KH_L1);
    l->addLayout(form);
    auto* buttons = new QHBoxLayout;
    BT_Post = new QPushButton(QStringLiteral("Speichern"), this);
    BT_Cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(BT_Post);
    buttons->addWidget(BT_Cancel);
    l->addLayout(buttons);
    connect(BT_Post, &QPushButton::clicked, this, [this] { post(); });
    connect(BT_Cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(BT_Dir, &QPushButton::clicked, this, [this] {
        // The picker starts in the export directory handed to the constructor, not in the path
        // typed in KH_A3. If that directory does not exist, the empty start path leaves the choice
        // to Qt.
        const QString start = QFileInfo(m_exportDir).isDir() ? m_exportDir : QString();
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), start);
        // An empty result means the picker was cancelled. A chosen directory is posted at once,
        // and since post() stores the whole form, every other change made so far is saved with it.
        if (!dir.isEmpty()) {
            KH_A3->setText(dir);
            post();
        }
    });
    // This must come last: load() writes into controls that have to exist by now, and it reads
    // fields of a row that has to be open.
    m_row->open();
    load();
}

TFrm_EDIParam::~TFrm_EDIParam()
{
    // m_row still exists here, as members are destroyed only after the destructor body has run.
    if (m_row->Tb_EDIBasis().isEditing())
        m_row->Tb_EDIBasis().Cancel();
}

void TFrm_EDIParam::load()
{
    auto& t = m_row->Tb_EDIBasis();
    const auto s = [&t](const char* n) { return t.FieldByName(QLatin1String(n)).asString(); };
    KH_A1->setText(s("KH_A1"));
    KH_A2->setText(s("KH_A2"));
    KH_A3->setText(s("KH_A3"));
    KH_A4->setText(s("KH_A4"));
    KH_A5->setText(s("KH_A5"));
    KH_A6->setText(s("KH_A6"));
    KH_I1->setValue(int(t.FieldByName(QStringLiteral("KH_I1")).asInteger()));
    KH_I2->setValue(int(t.FieldByName(QStringLiteral("KH_I2")).asInteger()));
    KH_I3->setValue(int(t.FieldByName(QStringLiteral("KH_I3")).asInteger()));
    KH_L1->setChecked(t.FieldByName(QStringLiteral("KH_L1")).asBoolean());
    // findData() looks for the whole code, so padding around the stored text is trimmed first. An
    // unknown code gives -1 and shows the blank entry.
    const int i = KH_IND3->findData(s("KH_IND3").trimmed());
    KH_IND3->setCurrentIndex(i < 0 ? 0 : i);
}

void TFrm_EDIParam::store()
{
    auto& t = m_row->Tb_EDIBasis();
    // A row that is still being edited keeps that edit, so post() can be called again after a
    // failed attempt without starting a second one.
    if (!t.isEditing())
        t.Edit();
    t.FieldByName(QStringLiteral("KH_A1")).setAsString(KH_A1->text());
    t.FieldByName(QStringLiteral("KH_A2")).setAsString(KH_A2->text());
    t.FieldByName(QStringLiteral("KH_A3")).setAsString(KH_A3->text());
    t.FieldByName(QStringLiteral("KH_A4")).setAsString(KH_A4->text());
    t.FieldByName(QStringLiteral("KH_A5")).setAsString(KH_A5->text());
    t.FieldByName(QStringLiteral("KH_A6")).setAsString(KH_A6->text());
    t.FieldByName(QStringLiteral("KH_I1")).setAsInteger(KH_I1->value());
    t.FieldByName(QStringLiteral("KH_I2")).setAsInteger(KH_I2->value());
    t.FieldByName(QStringLiteral("KH_I3")).setAsInteger(KH_I3->value());
    t.FieldByName(QStringLiteral("KH_L1")).setAsBoolean(KH_L1->isChecked());
    // The code kept as item data is stored, not the text shown in the list.
    t.FieldByName(QStringLiteral("KH_IND3")).setAsString(KH_IND3->currentData().toString());
}

bool TFrm_EDIParam::post()
{
    store();
    // The row answers with a message, and an empty one means success. On failure the message is
    // shown and the controls keep what was typed, so the user can correct it and save again.
    const QString fehler = m_row->post();
    if (!fehler.isEmpty()) {
        showInformation(fehler);
        return false;
    }
    return true;
}

void TFrm_EDIParam::cancel()
{
    // The pending edit is dropped before the row is reopened, and load() then replaces whatever
    // was typed with the row's values.
    if (m_row->Tb_EDIBasis().isEditing())
        m_row->Tb_EDIBasis().Cancel();
    m_row->open();
    load();
}

void ZeigeEDIParameter(kh::db::Connection& conn, qint64 kundenNr, const QString& name, const QString& exportDir)
{
    // The result of exec() is not needed, because post() has already saved whatever was to be
    // saved while the dialog was open.
    TFrm_EDIParam dlg(conn, kundenNr, name, exportDir);
    dlg.exec();
}

} // namespace kh::khedi
