/*
 * Shows and edits the graduated prices of one address and one article over the data module's query
 * Qy_AAPreise. The constructor copies both keys out of the caller's rows and builds the widgets;
 * FormActivate opens the query with those keys and FormClose closes it again. The two create
 * buttons do not insert through the query but work on the connection, so a reload through neuLaden
 * follows. m_offen records whether the form still has the query open.
 */
#include "masterdata/ui/TFrm_AAPreise.h"

#include "masterdata/TDMADRART.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kh {

TFrm_AAPreise::TFrm_AAPreise(TDMADRART& dm, kh::db::DataSet& adressen, kh::db::DataSet& relation, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    runTagged(QStringLiteral("AAPR-(0) "), [&] {
        setObjectName(QStringLiteral("Frm_AAPreise"));
        setWindowTitle(QStringLiteral("Kunden/Artikel-Preise"));
        DesignWidth = 360;
        DesignHeight = 350;
        // Both keys are copied here, so the form does not read adressen or relation again after
        // construction. The article loses its padding: "4711  " becomes "4711", and that text goes
        // to the query as well as to the functions that create prices.
        Artikel = relation.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed();
        Adresse = relation.FieldByName(QStringLiteral("AA_ADRNR")).asInteger();

        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete
                                                                 | DBNavigator::Edit | DBNavigator::Post
                                                                 | DBNavigator::Cancel | DBNavigator::Refresh));
        top->insertWidget(0, Navigator);

        auto* v = new QVBoxLayout(Client);
        // Both values go into one arg() call, which replaces the markers in a single pass. A name
        // that itself contains "%1" is therefore shown as it is.
        LB_Kunde = new QLabel(QStringLiteral("%1  %2").arg(adressen.FieldByName(QStringLiteral("KD_NUMMER")).asString(),
                                                           adressen.FieldByName(QStringLiteral("KD_NAME1")).asString().trimmed()),
                              Client);
        LB_Artikel = new QLabel(QStringLiteral("%1  %2").arg(Artikel,
                                                             relation.FieldByName(QStringLiteral("AA_NAME")).asString().trimmed()),
                                Client);
        v->addWidget(LB_Kunde);
        v->addWidget(LB_Artikel);
        SB_Zehn = new QPushButton(QStringLiteral("Adress-Artikel-Preise ( 10 ) anlegen"), Client);
        SB_Neu = new QPushButton(QStringLiteral("Neuen Preis anlegen"), Client);
        v->addWidget(SB_Zehn);
        v->addWidget(SB_Neu);
        DBG_Preise = new DBGrid(Client);
        DBG_Preise->setObjectName(QStringLiteral("DBG_Preise"));
        m_model = new kh::db::DataSetModel(m_dm.Qy_AAPreise, this);
        m_model->setColumns({QStringLiteral("LISTE"), QStringLiteral("MENGE"), QStringLiteral("PREIS")});
        m_model->setColumnTitle(QStringLiteral("LISTE"), QStringLiteral("LISTE"));
        m_model->setColumnTitle(QStringLiteral("MENGE"), QStringLiteral("ab MENGE"));
        m_model->setColumnTitle(QStringLiteral("PREIS"), QStringLiteral("PREIS"));
        DBG_Preise->setModel(m_model);
        v->addWidget(DBG_Preise, 1);
        connect(SB_Zehn, &QPushButton::clicked, this, [this] { ZehnAnlegenClick(); });
        connect(SB_Neu, &QPushButton::clicked, this, [this] { NeuAnlegenClick(); });
    });
}

TFrm_AAPreise::~TFrm_AAPreise()
{
    if (Navigator)
        Navigator->setDataSet(nullptr);
    if (DBG_Preise)
        DBG_Preise->setModel(nullptr);
    // m_offen is still true here only if FormClose has not run; the query belongs to the data
    // module and would otherwise stay open after the form is gone.
    if (m_offen)
        runTagged(QStringLiteral("AAPR-(4) "), [this] { m_dm.Qy_AAPreise.Close(); });
}

void TFrm_AAPreise::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_offen)
        return;
    runTagged(QStringLiteral("AAPR-(2) "), [this] {
        auto& q = m_dm.Qy_AAPreise;
        q.Close();
        q.ParamByName(QStringLiteral("Artikel")).setValue(Artikel);
        q.ParamByName(QStringLiteral("Adresse")).setValue(Adresse);
        q.Open();
        // Set only once Open has returned, so an activation whose Open threw is not taken for a
        // finished one. Later activations return early and keep the cursor and any edit.
        m_offen = true;
        Navigator->setDataSet(&q);
        // LISTE is the level: shown, never typed.
        if (kh::db::Field* liste = q.FindField(QStringLiteral("LISTE")))
            liste->setReadOnly(true);
    });
}

void TFrm_AAPreise::FormClose()
{
    runTagged(QStringLiteral("AAPR-(4) "), [this] {
        Navigator->setDataSet(nullptr);
        m_dm.Qy_AAPreise.Close();
        m_offen = false;
    });
    TFrm_Standard::FormClose();
}

void TFrm_AAPreise::neuLaden()
{
    auto& q = m_dm.Qy_AAPreise;
    q.CheckBrowseMode();
    // Closing and opening runs the query again with the parameter values from FormActivate, so
    // this needs a form that has been activated. The cursor ends on the last row, not on the one
    // it had before.
    q.Close();
    q.Open();
    q.Last();
}

void TFrm_AAPreise::ZehnAnlegenClick()
{
    runTagged(QStringLiteral("AAPR-(6) "), [this] {
        m_dm.Qy_AAPreise.CheckBrowseMode();
        AAPreiseZehnAnlegen(m_dm.connection(), Adresse, Artikel);
        neuLaden();
    });
}

void TFrm_AAPreise::NeuAnlegenClick()
{
    runTagged(QStringLiteral("AAPR-(8) "), [this] {
        m_dm.Qy_AAPreise.CheckBrowseMode();
        // A result of 0 means that no row was added, so the list is left as it is and keeps its
        // cursor.
        if (AAPreisNeuAnlegen(m_dm.connection(), Adresse, Artikel) == 0) {
            showInformation(QStringLiteral("weiterer Preis nicht möglich"));
            return;
        }
        neuLaden();
    });
}

int AdressArtikelPreise(kh::db::DataSet& adressen, kh::db::DataSet& relation)
{
    // Without the data module no dialog appears, and the caller gets 0.
    if (!DMADRART)
        return 0;
    auto form = std::make_unique<TFrm_AAPreise>(*DMADRART, adressen, relation);
    return form->exec();
}

} // namespace kh
