/*
 * Edits one row of MD_ZAHLUNGEN through a DataBinder that ties each line edit to a field. The
 * constructor only builds and binds; the first show runs FormActivate, which appends a row or puts
 * the current one into edit mode and then fills the edits. Picking a house bank writes three more
 * fields into the same pending row. OK, Escape and the close box all try to post that row, while
 * the Abbrechen button cancels it. The data sets are reached through the module reference, so the
 * module must outlive the dialog.
 */
#include "documentflow/ui/TFrm_ZTraeger.h"

#include "core/ui/RechnerEdit.h"

#include "documentflow/TDMOP.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DataBinder.h"
#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace kh {

TFrm_ZTraeger::TFrm_ZTraeger(TDMOP& module, int mode, QWidget* parent)
    : QDialog(parent)
    , m_module(module)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("Frm_ZTraeger"));
    setWindowTitle(QStringLiteral("Zahlungsträger"));
    auto* all = new QVBoxLayout(this);
    auto* empf = new QGroupBox(QStringLiteral("Zahlungsempfänger"), this);
    auto* form = new QFormLayout(empf);
    const auto edit = [](QWidget* parent) { return new QLineEdit(parent); };
    E_Name = edit(empf);
    E_Kto = edit(empf);
    E_Blz = edit(empf);
    E_Swift = edit(empf);
    E_Iban = edit(empf);
    E_Inst = edit(empf);
    E_Betrag = new RechnerEdit(empf);   // F3: the calculator
    E_Wkz = edit(empf);
    E_Text1 = edit(empf);
    E_Text2 = edit(empf);
    form->addRow(QStringLiteral("Zahlungesempfänger"), E_Name);
    form->addRow(QStringLiteral("Kontonummer"), E_Kto);
    form->addRow(QStringLiteral("BLZ"), E_Blz);
    form->addRow(QStringLiteral("Swift-Code"), E_Swift);
    form->addRow(QStringLiteral("IBAN"), E_Iban);
    form->addRow(QStringLiteral("Bankenname"), E_Inst);
    form->addRow(QStringLiteral("Zahlbetrag"), E_Betrag);
    form->addRow(QStringLiteral("WkZ"), E_Wkz);
    form->addRow(QStringLiteral("Text 1"), E_Text1);
    form->addRow(QStringLiteral("Text 2"), E_Text2);
    all->addWidget(empf);
    auto* haus = new QGroupBox(QStringLiteral("Hausbankinformation"), this);
    auto* hform = new QFormLayout(haus);
    E_HBInst = edit(haus);
    E_HBBlz = edit(haus);
    E_HBKto = edit(haus);
    hform->addRow(QStringLiteral("Bankenname"), E_HBInst);
    hform->addRow(QStringLiteral("BLZ"), E_HBBlz);
    hform->addRow(QStringLiteral("Kontonummer"), E_HBKto);
    all->addWidget(haus);
    auto* banks = new QGroupBox(QStringLiteral("Hausbanken"), this);
    auto* bl = new QVBoxLayout(banks);
    GridHausbank = new QTableView(banks);
    // The grid shows the records of Qy_Hausbank in their own order, one row per record.
    // HausbankUebernehmen relies on that when it turns a grid row into a record number.
    auto* bankModel = new kh::db::DataSetModel(module.Qy_Hausbank, this);
    bankModel->setReadOnly(true);
    bankModel->setColumns({QStringLiteral("KH_A1"), QStringLiteral("KH_A2"), QStringLiteral("KH_A3")});
    bankModel->setColumnTitle(QStringLiteral("KH_A1"), QStringLiteral("Konto-Nr"));
    bankModel->setColumnTitle(QStringLiteral("KH_A2"), QStringLiteral("BLZ"));
    bankModel->setColumnTitle(QStringLiteral("KH_A3"), QStringLiteral("Bankenname"));
    GridHausbank->setModel(bankModel);
    GridHausbank->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridHausbank->horizontalHeader()->setStretchLastSection(true);
    bl->addWidget(GridHausbank);
    all->addWidget(banks);
    auto* buttons = new QHBoxLayout;
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    // An auto-default button takes Enter as a click while it has the focus. With this off, Enter
    // goes on to keyPressEvent and moves the focus instead.
    BB_OK->setAutoDefault(false);
    BB_Abbrechen->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Abbrechen);
    all->addLayout(buttons);

    m_binder = new DataBinder(module.MD_ZAHLUNGEN, this);
    const std::pair<QLineEdit*, const char*> bindings[] = {
        {E_Name, "LI_NAME1"}, {E_Kto, "LI_KTO"},        {E_Blz, "LI_BLZ"},       {E_Swift, "LI_SWIFT"},
        {E_Iban, "LI_IBAN"},  {E_Inst, "LI_INST"},      {E_Betrag, "ZA_ZAHLBETRAG"}, {E_Wkz, "WA_KUEZEL"},
        {E_Text1, "ZA_TEXT"}, {E_Text2, "ZA_HINWEIS"},  {E_HBInst, "PA_INST"},   {E_HBBlz, "PA_BLZ"},
        {E_HBKto, "PA_KTO"}};
    for (const auto& [e, f] : bindings)
        m_binder->bind(e, QString::fromLatin1(f));
    // The amount edit: right-aligned, shown as "1.234,50" and typed as a
    // number in German notation; a text that is no amount is not written.
    E_Betrag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An empty text, "1.234,50" and "-20" pass; letters and a second comma cannot be typed.
    E_Betrag->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9.]*(,[0-9]*)?$")), E_Betrag));
    connect(m_binder, &DataBinder::writeFailed, this, [](const QString& message) { showError(message); });

    connect(GridHausbank, &QTableView::doubleClicked, this, [this] { HausbankUebernehmen(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(BB_Abbrechen, &QPushButton::clicked, this, [this] { AbbrechenClick(); });
}

TFrm_ZTraeger::~TFrm_ZTraeger() = default;

void TFrm_ZTraeger::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Runs from showEvent, which Qt can send more than once for the same dialog. The flag is set
// before the data set is touched, so a later show can neither append a second row nor retry a
// failed start.
void TFrm_ZTraeger::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    try {
        kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
        if (m_mode == 0) {
            rows.Append();
            rows.FieldByName(QStringLiteral("KZ")).setValue(true);
        } else {
            rows.Edit();
        }
        // Loads the edits only now, after Append or Edit has settled which row they stand for.
        m_binder->refresh();
    } catch (...) {
    }
}

void TFrm_ZTraeger::HausbankUebernehmen()
{
    try {
        kh::db::DataSet& bank = m_module.Qy_Hausbank;
        kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
        if (!bank.Active() || bank.IsEmpty())
            return;
        const QModelIndex current = GridHausbank->currentIndex();
        // Grid rows count from 0 and record numbers from 1, so grid row 2 is record 3. Without a
        // current cell the data set stays on its own record and that bank is taken.
        if (current.isValid())
            bank.setRecNo(current.row() + 1);
        // A row that is already being edited or appended is left in that state, so the bank goes
        // into the same pending change as the typed values.
        if (!rows.isEditing())
            rows.Edit();
        rows.FieldByName(QStringLiteral("PA_KTO")).setValue(bank.FieldByName(QStringLiteral("KH_A1")).value());
        rows.FieldByName(QStringLiteral("PA_BLZ")).setValue(bank.FieldByName(QStringLiteral("KH_A2")).value());
        rows.FieldByName(QStringLiteral("PA_INST")).setValue(bank.FieldByName(QStringLiteral("KH_A3")).value());
        // The three fields were written past the edits, so the bound edits have to be loaded again
        // to show them.
        m_binder->refresh();
    } catch (...) {
    }
}

// Does nothing when no change is pending, so it may be called twice on one way out, as happens
// when closeEvent is followed by reject.
void TFrm_ZTraeger::postPending()
{
    kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
    if (rows.Active() && rows.isEditing())
        rows.Post();
}

void TFrm_ZTraeger::OKClick()
{
    runTagged(QString(), [&] { postPending(); });
    accept();
}

// The one way out that discards the pending change. It calls the base reject directly because the
// override in this class is the path that posts.
void TFrm_ZTraeger::AbbrechenClick()
{
    kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
    if (rows.Active() && rows.isEditing())
        rows.Cancel();
    QDialog::reject();
}

void TFrm_ZTraeger::reject()
{
    // Escape and the close box keep what was typed, as leaving any other way.
    try {
        postPending();
    } catch (...) {
    }
    QDialog::reject();
}

// The base closeEvent of a visible dialog calls reject, so the override runs as well; by then the
// row is normally posted and its own postPending finds nothing to do.
void TFrm_ZTraeger::closeEvent(QCloseEvent* event)
{
    try {
        postPending();
    } catch (...) {
    }
    QDialog::closeEvent(event);
}

// Enter walks to the next control and Shift+Enter to the previous one. Returning without the base
// call keeps QDialog from treating Enter as its default button.
void TFrm_ZTraeger::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The result is 1 after OK and 0 after any other way out. Since Escape and the close box post too,
// a result of 0 does not mean the row is unchanged.
int ZTBearbeiten(TDMOP& module, int mode, QWidget* parent)
{
    TFrm_ZTraeger dialog(module, mode, parent);
    const int result = dialog.exec();
    return result;
}

} // namespace kh
