// The current line of the sales entry window beyond the grid: the count of
// article lines and "LagerKZ" under it, the complaint group of credit notes
// and complaints, and the page "Positionsinformationen" with the line's
// details. Also the presence marker the window keeps while it is open.
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/EntrySteps.h"

#include "documents/rules/DocumentTotals.h"
#include "documents/SalesEntryDisplay.h"
#include "documents/TDMBelegVK.h"

#include "core/base/GlobalUserFiles.h"
#include "core/db/DataSet.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;
using kh::db::DataSetState;

// Follows the current line: another line, its stored values, its stock mark.
class TFrm_VKBeleg::ZeilenBeobachter : public kh::db::DataSetListener
{
public:
    explicit ZeilenBeobachter(TFrm_VKBeleg& w)
        : w(w)
    {
    }
    void dataSetEvent(DataSet&, DataSetEvent event, const kh::db::Field* field) override
    {
        if (event == DataSetEvent::FieldChanged && !(field && field->name() == u"BP_LAGER"))
            return;
        w.ZeilenAnzeige();
    }
    TFrm_VKBeleg& w;
};

QWidget* TFrm_VKBeleg::bauenZeilenMarken(QWidget* parent)
{
    m_zeilenBinder = new DataBinder(m_dm.Tb_BelegPosVK, this);
    auto* reihe = new QWidget(parent);
    auto* h = new QHBoxLayout(reihe);
    h->setContentsMargins(0, 0, 0, 0);
    LB_Anzahl = new QLabel(QStringLiteral("0"), reihe);
    LB_Anzahl->setObjectName(QStringLiteral("LB_Anzahl"));
    LB_Anzahl->setMinimumWidth(30);
    h->addWidget(LB_Anzahl);
    DBC_Lager = new QCheckBox(QStringLiteral("LagerKZ"), reihe);
    DBC_Lager->setObjectName(QStringLiteral("DBC_Lager"));
    DBC_Lager->setFocusPolicy(Qt::NoFocus);
    m_zeilenBinder->bind(DBC_Lager, QStringLiteral("BP_LAGER"));
    // Clicked, not toggled: showing another line moves the box too.
    connect(DBC_Lager, &QCheckBox::clicked, this, [this](bool an) { lagerKzGesetzt(an); });
    h->addWidget(DBC_Lager);

    GB_REKLAMATION = new QGroupBox(QStringLiteral("Reklamation"), reihe);
    GB_REKLAMATION->setObjectName(QStringLiteral("GB_REKLAMATION"));
    auto* gr = new QHBoxLayout(GB_REKLAMATION);
    gr->setContentsMargins(4, 0, 4, 0);
    DBCB_Reklamation = new QComboBox(GB_REKLAMATION);
    DBCB_Reklamation->setObjectName(QStringLiteral("DBCB_Reklamation"));
    m_zeilenBinder->bind(DBCB_Reklamation, QStringLiteral("BP_KZ1"));
    auto* kz2 = new QLineEdit(GB_REKLAMATION);
    kz2->setObjectName(QStringLiteral("DB_BP_KZ2"));
    kz2->setMaxLength(5);
    m_zeilenBinder->bind(kz2, QStringLiteral("BP_KZ2"));
    gr->addWidget(new QLabel(QStringLiteral("RKG"), GB_REKLAMATION));
    gr->addWidget(DBCB_Reklamation, 1);
    gr->addWidget(new QLabel(QStringLiteral("KZ2"), GB_REKLAMATION));
    gr->addWidget(kz2);
    // A reason chosen for a stored line is stored at once; a line being typed keeps it until it is finished.
    connect(DBCB_Reklamation, &QComboBox::activated, this, [this] {
        schritt(QString(), [this] {
            DataSet& bp = m_dm.Tb_BelegPosVK;
            if (bp.Active() && bp.State() == DataSetState::Edit)
                m_dm.PostLine();
        });
    });
    h->addWidget(GB_REKLAMATION, 1);
    h->addStretch();

    m_zeilenBeobachter = std::make_shared<ZeilenBeobachter>(*this);
    m_dm.Tb_BelegPosVK.addListener(m_zeilenBeobachter.get());
    return reihe;
}

QWidget* TFrm_VKBeleg::bauenPositionsInfo(QWidget* parent)
{
    auto* seite = new QWidget(parent);
    seite->setObjectName(QStringLiteral("TS_Zusatz"));
    auto* v = new QVBoxLayout(seite);
    auto* nav = new DBNavigator(seite, DBNavigator::Moving);
    nav->setDataSet(&m_dm.Tb_BelegPosVK);
    v->addWidget(nav);
    // What the line carries besides the grid's columns; the grid stays the place to type it.
    auto* g = new QGridLayout;
    const std::pair<const char*, const char*> felder[] = {
        {"BP_BEZEICHNUNG", "Text"},     {"BP_HAUPTARTIKEL", "Artikel"},   {"BP_POSNR", "Pos.-Nr."},
        {"BP_EANCODE", "EAN"},          {"BP_SS", "St-Schlüssel"},        {"BP_STSATZ", "Satz"},
        {"BP_PFANDNR", "Pfandart"},     {"BP_RABATT", "Rabatt"},          {"BP_ENTSORGUNG", "Entsorgung"},
        {"BP_VERGUETUNG", "Vergütung"}, {"BP_PROVISION", "Provision"},    {"BP_URBELEG", "Urbeleg"},
        {"BP_URDATUM", "Urdatum"},      {"BP_LIEFDAT", "Lief.-Dat."},     {"BP_DATUM", "Beleg-Dat."},
        {"BP_ADRESSNR", "Adress-Nr."},  {"BP_ERZEUGER", "Erzeuger"},      {"BP_PREISART", "Preisart"},
        {"BP_KOLLIPREIS", "Kollipreis"}, {"BP_ART", "Art"},               {"BP_PARTIE", "Partie"}};
    int i = 0;
    for (const auto& [name, text] : felder) {
        auto* e = new QLineEdit(seite);
        e->setObjectName(QStringLiteral("DB_") + QLatin1String(name));
        m_zeilenBinder->bind(e, QLatin1String(name));
        m_zeilenBinder->setLocked(e, true);
        e->setFocusPolicy(Qt::NoFocus);
        auto* label = new QLabel(QString::fromUtf8(text), seite);
        label->setBuddy(e);
        g->addWidget(label, i / 3, (i % 3) * 2);
        g->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    v->addLayout(g);
    v->addStretch();
    TS_Zusatz = seite;
    return seite;
}

void TFrm_VKBeleg::reklamationsgruendeFuellen()
{
    if (!m_umgebung.reklamationen)
        return;
    QStringList items, values;
    m_umgebung.reklamationen(items, values);
    DBCB_Reklamation->clear();
    for (const auto& [wert, text] : vkReklamationsgruende(items, values))
        DBCB_Reklamation->addItem(text, wert);
    m_zeilenBinder->refresh();
}

void TFrm_VKBeleg::ZeilenAnzeige()
{
    if (m_inZeilenAnzeige || !LB_Anzahl)
        return;
    m_inZeilenAnzeige = true;
    DataSet& bp = m_dm.Tb_BelegPosVK;
    runIgnoringErrors([&] {
        int anzahl = 0;
        if (bp.Active())
            GetAnzahlInBeleg(bp, anzahl);
        LB_Anzahl->setText(QString::number(anzahl));
        m_zeilenBinder->setLocked(DBC_Lager, !vkLagerKzFrei(bp));
    });
    m_inZeilenAnzeige = false;
}

void TFrm_VKBeleg::lagerKzGesetzt(bool an)
{
    // A stored line made stock-effective is posted at once, so its booking
    // follows; a line being typed books when it is finished.
    schritt(QString(), [&] {
        DataSet& bp = m_dm.Tb_BelegPosVK;
        if (an && bp.Active() && bp.State() == DataSetState::Edit)
            m_dm.PostLine();
    });
    ZeilenAnzeige();
}

void TFrm_VKBeleg::anwesenheitSetzen()
{
    if (m_umgebung.benutzerVerzeichnis.isEmpty())
        return;
    SetDummy(m_umgebung.benutzerVerzeichnis, VKAnwesenheit, ctx().benutzer);
    m_anwesend = true;
}

void TFrm_VKBeleg::anwesenheitLoeschen()
{
    if (!m_anwesend)
        return;
    m_anwesend = false;
    DelDummy(m_umgebung.benutzerVerzeichnis, VKAnwesenheit);
}

} // namespace kh
