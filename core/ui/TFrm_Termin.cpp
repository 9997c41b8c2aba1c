/*
 * Shows appointments in a grid fed by one live query whose SQL text is swapped to change the view.
 * The constructor builds query, model, grid and navigator but leaves the query closed.
 * StandardParameter then supplies the user, and either Zeigetermine or the first FormActivate
 * opens the query. Closing or destroying the window drops a pending edit and puts the standard
 * text back.
 */
#include "core/ui/TFrm_Termin.h"

#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// One grid column. The position in Spalten is also the column number in the grid, because the
// constructor passes names and widths on in this order.
struct Spalte
{
    // Must be written in upper case, since TerminModel::flags compares it with the upper-cased
    // field name.
    const char* feld;
    const char* titel;
    int breite; // 0: default
    bool nurLesen;
};

const Spalte Spalten[] = {
    {"NO_ERLEDIGT", "erl.", 30, false},
    {"NO_TERMINDAT", "Termindatum", 90, true},
    {"NO_REFERENZ", "Adressrefrenz", 72, false},
    {"NO_REFERENZ1", "Zusatzreferenz", 72, false},
    {"NO_BETREFF", "Betreff", 150, true},
    {"NO_TEXT", "Textinformation", 250, true},
    {"NO_AENDAT", "Änderungsdatum", 110, true},
    {"NO_USER", "eingetragen", 70, true},
    {"NO_USERID", "verantwortlich", 0, true},
};

// Only the done flag and the two references are typed into the grid.
class TerminModel : public kh::db::DataSetModel
{
public:
    using kh::db::DataSetModel::DataSetModel;
    // Starts from the base class's flags and only ever takes the edit flag away, so a cell the
    // base class locks stays locked. NO_TEXT loses the flag, while NO_REFERENZ keeps what the base
    // class gave.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        const int f = fieldIndexOfColumn(index.column());
        // A column without a field must not reach fields() with a negative index.
        if (f < 0)
            return fl;
        const QString name = dataSet().fields(f).name().toUpper();
        for (const Spalte& s : Spalten)
            if (s.nurLesen && name == QLatin1String(s.feld))
                fl &= ~Qt::ItemIsEditable;
        return fl;
    }
};

} // namespace

TFrm_Termin::TFrm_Termin(TerminUmgebung umgebung, QWidget* parent)
    : TFrm_Standard(parent)
    , m_env(std::move(umgebung))
{
    setObjectName(QStringLiteral("Frm_Termin"));
    setWindowTitle(QStringLiteral("Termine"));
    DesignHeight = 450;
    DesignWidth = 900;
    resize(DesignWidth, DesignHeight);
    SB_Notiz->setEnabled(false);

    // The connection must not be null here; both functions at the end of the file check it before
    // they create the window. The argument umgebung has already been moved from, so only m_env may
    // be used.
    Qy_Termine = std::make_unique<kh::db::Query>(*m_env.connection);
    Qy_Termine->setName(QStringLiteral("Qy_Termine"));
    Qy_Termine->setRequestLive(true);
    Qy_Termine->setSQL(terminAnsichtSql(TerminAnsicht::Standard, m_env.connection->dialect()));
    // The standard text comes back whenever the standard view is chosen
    // again and when the window closes.
    m_standardText = Qy_Termine->SQL();

    auto* layout = new QVBoxLayout(Client);
    auto* leiste = new QHBoxLayout;
    cb_Filter = new QComboBox(Client);
    cb_Filter->setObjectName(QStringLiteral("cb_Filter"));
    cb_Filter->addItems(terminAnsichtTexte());
    SB_neu = new QPushButton(QStringLiteral("Neuen Termin"), Client);
    SB_neu->setObjectName(QStringLiteral("SB_neu"));
    DBNavigator1 = new DBNavigator(Client,
                                   DBNavigator::Moving | DBNavigator::Delete | DBNavigator::Edit | DBNavigator::Post
                                       | DBNavigator::Cancel | DBNavigator::Refresh);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    leiste->addWidget(cb_Filter);
    leiste->addWidget(SB_neu);
    leiste->addStretch(1);
    leiste->addWidget(DBNavigator1);
    layout->addLayout(leiste);

    Grid = new DBGrid(Client);
    Grid->setObjectName(QStringLiteral("Grid"));
    m_model = new TerminModel(*Qy_Termine, Grid);
    QStringList felder;
    for (const Spalte& s : Spalten) {
        felder << QString::fromLatin1(s.feld);
        m_model->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
    }
    m_model->setColumns(felder);
    Grid->setModel(m_model);
    Grid->setWordWrap(true);
    Grid->verticalHeader()->setDefaultSectionSize(40);
    // Runs after setModel, because the header has no sections to size before that. A width of 0,
    // as for NO_USERID, leaves the default.
    for (int i = 0; i < int(std::size(Spalten)); ++i)
        if (Spalten[i].breite > 0)
            Grid->setColumnWidth(i, Spalten[i].breite);
    layout->addWidget(Grid, 1);

    DBNavigator1->setDataSet(Qy_Termine.get());
    DBNavigator1->keepGridOnCursor(Grid);
    DBNavigator1->beforeAction = [this](DBNavigator::Button b) { return DBNavigator1BeforeAction(b); };

    // Connected after the box was filled: adding the first entries moves the index from -1 to 0,
    // which would otherwise run a view change before the window is set up.
    connect(cb_Filter, &QComboBox::currentIndexChanged, this, [this](int i) { cb_FilterChange(i); });
    connect(SB_neu, &QPushButton::clicked, this, [this] { SB_neuClick(); });
}

TFrm_Termin::~TFrm_Termin()
{
    // Covers a window destroyed without FormClose. Errors are swallowed because an exception
    // leaving a destructor would end the program.
    runIgnoringErrors([this] { schliesseAbfrage(); });
}

void TFrm_Termin::StandardParameter()
{
    // The text goes in before USER is set, since the parameter belongs to that text.
    Qy_Termine->Close();
    Qy_Termine->setSQL(m_standardText);
    Qy_Termine->ParamByName(QStringLiteral("USER")).setAsString(m_env.benutzer);
}

void TFrm_Termin::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("TERM-(2) "), [this] {
        // Zeigetermine has already opened the query to look for rows, whereas Terminverwaltung
        // leaves the opening to this line. Later activations keep the open data.
        if (!Qy_Termine->Active())
            Qy_Termine->Open();
        if (m_env.ladeHilfeKontext)
            m_env.ladeHilfeKontext(this);
    });
}

void TFrm_Termin::FormClose()
{
    TFrm_Standard::FormClose();
    runIgnoringErrors([this] { schliesseAbfrage(); });
}

void TFrm_Termin::schliesseAbfrage()
{
    // An unfinished row is cancelled rather than posted before the query closes.
    if (Qy_Termine->isEditing())
        Qy_Termine->Cancel();
    Qy_Termine->Close();
    Qy_Termine->setSQL(m_standardText);
}

// The position in the box is cast straight to TerminAnsicht, so terminAnsichtTexte must list its
// texts in the order of that enum. Index -1 means that nothing is selected.
void TFrm_Termin::cb_FilterChange(int index)
{
    if (index < 0)
        return;
    runTagged(QStringLiteral("TERM-(2) "), [&] {
        // heute is called at each change, so a window left open past midnight uses the new day.
        setzeTerminAnsicht(*Qy_Termine, TerminAnsicht(index), m_standardText, m_env.benutzer, heute());
        Qy_Termine->Open();
    });
}

void TFrm_Termin::SB_neuClick()
{
    NeuenTermin(m_env, Qy_Termine.get(), 0, QString());
}

bool TFrm_Termin::DBNavigator1BeforeAction(DBNavigator::Button button)
{
    if (button != DBNavigator::Delete)
        return true;
    // Without a rights callback deletion is refused; the other buttons need no right.
    return m_env.recht && m_env.recht(1);
}

void Zeigetermine(const TerminUmgebung& umgebung)
{
    if (!umgebung.connection)
        return;
    std::unique_ptr<TFrm_Termin> w;
    runTagged(QStringLiteral("TERM-(2) "), [&] {
        w = std::make_unique<TFrm_Termin>(umgebung, QApplication::activeWindow());
        w->setWindowTitle(QStringLiteral("Termine für User: ") + umgebung.benutzer);
        w->StandardParameter();
        w->Qy_Termine->Open();
        // With no rows the window is never shown.
        if (!w->Qy_Termine->IsEmpty())
            w->exec();
    });
    // The window's destructor closes the query also after an error.
    w.reset();
}

void Terminverwaltung(const TerminUmgebung& umgebung)
{
    if (!umgebung.connection)
        return;
    std::unique_ptr<TFrm_Termin> w;
    runTagged(QString(), [&] {
        w = std::make_unique<TFrm_Termin>(umgebung, QApplication::activeWindow());
        // Has to come before exec, because the activation opens the query. Unlike the reminder,
        // this list also appears when it is empty.
        w->StandardParameter();
        w->exec();
    });
}

} // namespace kh
