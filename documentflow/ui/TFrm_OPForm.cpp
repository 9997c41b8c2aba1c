/*
 * Lists the open items of one address read-only, with their total, and prints them. The
 * constructor only builds the widgets and ties them to the query; the rows come in FormActivate,
 * which opens the query, sets the amount formats and then works out the sum. The query belongs to
 * the caller and must outlive the window, which closes it in FormClose and again on destruction.
 */
#include "documentflow/ui/TFrm_OPForm.h"

#include "core/base/FormatPicture.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMQUERY.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

struct Spalte
{
    const char* feld;
    const char* titel;
};

// The order here is the column order in the grid.
constexpr Spalte kSpalten[] = {
    {"BE_BELEGART", "Art"},           {"BE_NUMMER", "Beleg-Nr"},    {"BE_DATUM", "Belegdatum"},
    {"BE_FALLDAT", "Fälligkeit"},     {"BE_BRUTTO", "Bruttobetrag"}, {"BE_ZAHLBETRAG", "Zahlbetrag"},
    {"BE_OP", "OP-Betrag"},           {"BE_ZAHLART", "Zahlart"},
};

} // namespace

TFrm_OPForm::TFrm_OPForm(kh::db::Query& query, OPArt art, qint64 adressNr, QWidget* parent)
    : TFrm_Standard(parent)
    , m_query(query)
    , m_art(art)
    , m_adressNr(adressNr)
{
    setObjectName(QStringLiteral("Frm_OPForm"));
    setWindowTitle(QStringLiteral("offene Posten"));
    DesignHeight = 400;
    DesignWidth = 700;
    // The null stands where the dunning window passes its value row: this list has no extra values
    // to print.
    DruckDialog = [](report::DataSource* data, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, nullptr, mask, caption);
    };

    auto* layout = new QVBoxLayout(Client);
    auto* kopf = new QHBoxLayout;
    ED_Adressnr = new QLineEdit(Client);
    ED_Adressnr->setObjectName(QStringLiteral("ED_Adressnr"));
    ED_Adressnr->setReadOnly(true);
    ED_Adressnr->setMaximumWidth(90);
    ED_Name1 = new QLineEdit(Client);
    ED_Name1->setObjectName(QStringLiteral("ED_Name1"));
    ED_Name1->setReadOnly(true);
    SB_druck = new QPushButton(QStringLiteral("OP-Liste drucken"), Client);
    SB_druck->setObjectName(QStringLiteral("SB_druck"));
    SB_druck->setAutoDefault(false);
    kopf->addWidget(ED_Adressnr);
    kopf->addWidget(ED_Name1, 1);
    kopf->addWidget(SB_druck);
    layout->addLayout(kopf);

    DG_OP = new DBGrid(Client);
    DG_OP->setObjectName(QStringLiteral("DG_OP"));
    auto* model = new kh::db::DataSetModel(query, DG_OP);
    model->setObjectName(QStringLiteral("DS_OPForm"));
    model->setReadOnly(true);
    QStringList felder;
    for (const Spalte& s : kSpalten) {
        felder << QString::fromLatin1(s.feld);
        // Field names are plain ASCII, but captions are UTF-8: read as Latin-1, the "ä" of
        // "Fälligkeit" would become two wrong characters.
        model->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
    }
    model->setColumns(felder);
    DG_OP->setModel(model);
    DG_OP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DG_OP, 1);

    auto* fuss = new QHBoxLayout;
    fuss->addStretch(1);
    fuss->addWidget(new QLabel(QStringLiteral("Summe OP :"), Client));
    ME_OP = new QLineEdit(Client);
    ME_OP->setObjectName(QStringLiteral("ME_OP"));
    ME_OP->setReadOnly(true);
    ME_OP->setAlignment(Qt::AlignRight);
    ME_OP->setMaximumWidth(140);
    fuss->addWidget(ME_OP);
    layout->addLayout(fuss);

    // Number and name in the head come from the query's own fields, not from m_adressNr, which
    // serves only to open the list.
    m_binder = new DataBinder(query, this);
    m_binder->bind(ED_Adressnr, QStringLiteral("BE_ADRESSNR"));
    m_binder->bind(ED_Name1, QStringLiteral("BE_NAME1"));

    connect(SB_druck, &QPushButton::clicked, this, [this] { SB_druckClick(); });
}

TFrm_OPForm::~TFrm_OPForm()
{
    // Covers a window destroyed without FormClose, so the shared query isn't left open.
    m_query.Close();
}

void TFrm_OPForm::FormActivate()
{
    TFrm_Standard::FormActivate();
    InitFormular(this);
    // Must come first: the fields can be looked up and summed only in the opened query. The
    // formats are set again after each opening.
    OeffneOPListe(m_query, m_art, m_adressNr);
    // The amounts to the cent like the sum below them ("0,00", not "0").
    for (const char* f : {"BE_BRUTTO", "BE_ZAHLBETRAG", "BE_OP"})
        if (kh::db::Field* feld = m_query.FindField(QString::fromLatin1(f)))
            feld->setDisplayFormat(QStringLiteral(",0.00##"));
    // The picture shows at least two and at most four decimals: 12.5 appears as 12,50, while 0.125
    // keeps its third.
    ME_OP->setText(formatNumber(SummeOP(m_query).raw(), QStringLiteral(",0.00##")));
}

void TFrm_OPForm::FormClose()
{
    TFrm_Standard::FormClose();
    m_query.Close();
}

void TFrm_OPForm::SB_druckClick()
{
    runTagged(QStringLiteral("OPL-(8) "), [this] {
        // The source lives only until this block ends, so a replacement for DruckDialog must
        // finish with the pointer before it returns.
        report::DataSetSource quelle(m_query);
        DruckDialog(&quelle, QStringLiteral("OP*.rtm"), QStringLiteral("OP-Listen"));
    });
}

void ShowOPForm(int art, qint64 adressNr)
{
    // Tested first because the next statement takes the query out of the module.
    if (!DMQUERY)
        throw std::runtime_error("Das Abfragemodul ist nicht geladen.");
    // Only 1 means purchases; every other number, not just 0, opens the sales list.
    TFrm_OPForm form(DMQUERY->Qy_OPListe, art == 1 ? OPArt::Einkauf : OPArt::Verkauf, adressNr,
                     QApplication::activeWindow());
    form.exec();
}

} // namespace kh
