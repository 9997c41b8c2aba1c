// The price strip under the lines: what the current line's article costs and
// sells for, and what the customer paid for it last time. The clerk sees the
// margin while typing; the options may hide it from the counter.

#include "documents/ui/TFrm_VKBeleg.h"

#include "documents/SalesHeaderRules.h"
#include "documents/TDMBelegVK.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kh {

QWidget* TFrm_VKBeleg::bauenPreise(QWidget* parent)
{
    auto* leiste = new QWidget(parent);
    auto* v = new QVBoxLayout(leiste);
    v->setContentsMargins(0, 2, 0, 0);
    P_Preise = new QWidget(leiste);
    P_Preise->setObjectName(QStringLiteral("P_Preise"));
    auto* h = new QHBoxLayout(P_Preise);
    h->setContentsMargins(0, 0, 0, 0);
    auto* artikel = new DataBinder(m_dm.TB_ArtikelBelegVK, this);
    auto* konto = new DataBinder(m_dm.Qy_AdrArt2, this);
    const auto anzeige = [&](DataBinder* binder, const char* feldname, const char* text) {
        auto* e = new QLineEdit(P_Preise);
        const QString name = QLatin1String(feldname);
        binder->bind(e, name);
        binder->setLocked(e, true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setObjectName(QStringLiteral("DB_") + name);
        e->setMaximumWidth(90);
        h->addWidget(new QLabel(QString::fromUtf8(text), P_Preise));
        h->addWidget(e);
    };
    anzeige(artikel, "AR_EKPREIS", "EK-Preis");
    anzeige(artikel, "AR_DEKPREIS", "Ø EK-Preis");
    anzeige(artikel, "AR_VKPREIS", "VK-Preis");
    anzeige(konto, "AA_LPREIS", "letzter Preis");
    anzeige(konto, "AA_LDATUM", "vom");
    h->addStretch();
    v->addWidget(P_Preise);

    // The customer's account of the line's article, row by row.
    DBG_Preise = new DBGrid(leiste);
    DBG_Preise->setObjectName(QStringLiteral("DBG_Preise"));
    auto* modell = new kh::db::DataSetModel(m_dm.Qy_AdrArt2, this);
    modell->setColumns({QStringLiteral("AA_HARTNR"), QStringLiteral("AA_LDATUM"), QStringLiteral("AA_LPREIS"),
                        QStringLiteral("AA_LMENGE")});
    modell->setColumnTitle(QStringLiteral("AA_HARTNR"), QStringLiteral("Artikel"));
    modell->setColumnTitle(QStringLiteral("AA_LDATUM"), QStringLiteral("letztes Datum"));
    modell->setColumnTitle(QStringLiteral("AA_LPREIS"), QStringLiteral("letzter Preis"));
    modell->setColumnTitle(QStringLiteral("AA_LMENGE"), QStringLiteral("letzte Menge"));
    modell->setReadOnly(true);
    DBG_Preise->setModel(modell);
    DBG_Preise->setFocusPolicy(Qt::NoFocus);
    // Three rows, whatever else crowds the window: titles, frame and scroll
    // bar come on top of the rows.
    keepRowsVisible(DBG_Preise, 3);
    DBG_Preise->setMaximumHeight(DBG_Preise->minimumHeight());
    DBG_Preise->hide();
    v->addWidget(DBG_Preise);
    return leiste;
}

} // namespace kh
