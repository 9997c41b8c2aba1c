/*
 * Puts the stored figures of one article beside recomputed, editable ones and writes the edited
 * set back on request. The constructor builds a label in Ist and a spin box in Soll for each entry
 * of Lines, and zeigeIst fills the labels from ARTIKEL. BB_RechnenClick keeps the recompute in
 * m_shown and copies it into the spin boxes; BB_LagersetClick reads them back into a copy and
 * hands lagerSetzen both the untouched m_shown figures and that copy. The recompute has to come
 * first, which m_gerechnet enforces.
 */
#include "stock/ui/TFrm_Lagerwerte.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/ui/UiServices.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kh {

namespace {

// Column of ARTIKEL and its label, in display order. The column names are also the keys of Ist and
// Soll, so a name used in BB_RechnenClick or BB_LagersetClick has to stand here too: operator[] on
// a missing key would yield a null pointer that is then dereferenced.
const std::vector<std::pair<const char*, const char*>> Lines{
    {"AR_VORJAHR", "Vorjahr"},     {"AR_INVENTUR", "INV-Menge"}, {"AR_KOLLIINV", "INV-Kolli"},
    {"AR_BEMENGE", "BE-Menge"},    {"AR_BEWERT", "BE-Wert"},     {"AR_EKMENGE", "EK-Menge"},
    {"AR_KOLLIEK", "EK-Kolli"},    {"AR_EKWERT", "EK-Wert"},     {"AR_EKPREIS", "EK-Preis"},
    {"AR_VKMENGE", "VK-Menge"},    {"AR_KOLLIVK", "VK-Kolli"},   {"AR_VKWERT", "VK-Wert"},
    {"AR_VKPREIS", "VK-Preis"},    {"AR_BESTAND", "Bestand"},    {"AR_KOLLIBESTAND", "Kolli-Bestand"}};

} // namespace

TFrm_Lagerwerte::TFrm_Lagerwerte(kh::db::Connection& conn, const QString& artikel, QWidget* parent)
    : TFrm_Standard(parent)
    , m_conn(conn)
    , m_artikel(artikel)
{
    setObjectName(QStringLiteral("Frm_Lagerwerte"));
    setWindowTitle(QStringLiteral("Lagerwerte"));
    DesignWidth = 545;
    DesignHeight = 450;
    auto* g = new QGridLayout(Client);
    g->addWidget(new QLabel(QStringLiteral("Lagerwerte (IST)"), Client), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Ermittelter Bestand (SOLL)"), Client), 0, 2);
    // Row 0 holds the two headings, so the 15 lines take rows 1 to 15 and the buttons land in row
    // 16.
    int row = 1;
    for (const auto& [column, title] : Lines) {
        const QString c = QString::fromLatin1(column);
        g->addWidget(new QLabel(QString::fromUtf8(title), Client), row, 0);
        Ist[c] = new QLabel(Client);
        g->addWidget(Ist[c], row, 1);
        auto* edit = new QDoubleSpinBox(Client);
        edit->setObjectName(c);
        // Without a range of its own a QDoubleSpinBox clamps to 0 to 99.99, which would cut off
        // negative and larger figures. Two decimals round what is set: 1.256 is read back as 1.26.
        edit->setRange(-1e12, 1e12);
        edit->setDecimals(2);
        // VK-Menge and Kolli-Bestand follow from the others.
        edit->setReadOnly(c == u"AR_VKMENGE" || c == u"AR_KOLLIBESTAND");
        Soll[c] = edit;
        g->addWidget(edit, row++, 2);
    }
    BB_Rechnen = new QPushButton(QStringLiteral("Rechnen"), Client);
    BB_Lagerset = new QPushButton(QStringLiteral("Lager setzen"), Client);
    g->addWidget(BB_Rechnen, row, 1);
    g->addWidget(BB_Lagerset, row, 2);
    connect(BB_Rechnen, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("LGW-(04)"), [&] { BB_RechnenClick(); }); });
    connect(BB_Lagerset, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("LGW-(05)"), [&] { BB_LagersetClick(); }); });
    zeigeIst();
}

TFrm_Lagerwerte::~TFrm_Lagerwerte() = default;

void TFrm_Lagerwerte::zeigeIst()
{
    kh::db::Rows r = m_conn.select(QStringLiteral("SELECT * FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {m_artikel});
    // With no such article the labels keep what they show, which is nothing when called from the
    // constructor.
    if (!r.next())
        return;
    for (auto& [column, label] : Ist)
        label->setText(QString::number(r.value(column).toDouble(), 'f', 2));
}

void TFrm_Lagerwerte::BB_RechnenClick()
{
    m_shown = lagerWerteRechnen(m_conn, m_artikel);
    const ArticleFigures& f = m_shown.figures;
    const std::map<QString, double> v{
        {QStringLiteral("AR_VORJAHR"), f.vorjahr},        {QStringLiteral("AR_INVENTUR"), f.inventur},
        {QStringLiteral("AR_KOLLIINV"), f.kolliInv},      {QStringLiteral("AR_BEMENGE"), f.beMenge},
        {QStringLiteral("AR_BEWERT"), f.beWert.toDouble()}, {QStringLiteral("AR_EKMENGE"), f.ekMenge},
        {QStringLiteral("AR_KOLLIEK"), f.ekKolli},        {QStringLiteral("AR_EKWERT"), f.ekWert.toDouble()},
        {QStringLiteral("AR_EKPREIS"), m_shown.ekPreis.toDouble()}, {QStringLiteral("AR_VKMENGE"), f.vkMenge},
        {QStringLiteral("AR_KOLLIVK"), f.vkKolli},        {QStringLiteral("AR_VKWERT"), f.vkWert.toDouble()},
        {QStringLiteral("AR_VKPREIS"), m_shown.vkPreis.toDouble()}, {QStringLiteral("AR_BESTAND"), f.bestand()},
        {QStringLiteral("AR_KOLLIBESTAND"), f.kolliBestand()}};
    for (const auto& [c, value] : v)
        Soll[c]->setValue(value);
    m_gerechnet = true;
}

void TFrm_Lagerwerte::BB_LagersetClick()
{
    if (!m_gerechnet || !askYesNo(QStringLiteral("Lagerwerte jetzt übernehmen ?")))
        return;
    // Starting from the recompute keeps figures that are not read back below, such as vkMenge and
    // vjKolli, at their computed values.
    LagerWerte w = m_shown;
    const auto v = [this](const char* c) { return Soll[QString::fromLatin1(c)]->value(); };
    w.figures.vorjahr = v("AR_VORJAHR");
    w.figures.inventur = v("AR_INVENTUR");
    w.figures.kolliInv = v("AR_KOLLIINV");
    w.figures.beMenge = v("AR_BEMENGE");
    w.figures.beWert = kh::Currency::fromDouble(v("AR_BEWERT"));
    w.figures.ekMenge = v("AR_EKMENGE");
    w.figures.ekKolli = v("AR_KOLLIEK");
    w.figures.ekWert = kh::Currency::fromDouble(v("AR_EKWERT"));
    w.ekPreis = kh::Currency::fromDouble(v("AR_EKPREIS"));
    w.figures.vkKolli = v("AR_KOLLIVK");
    w.figures.vkWert = kh::Currency::fromDouble(v("AR_VKWERT"));
    w.vkPreis = kh::Currency::fromDouble(v("AR_VKPREIS"));
    w.bestand = v("AR_BESTAND");
    // Worked out anew, since the read-only field still shows the value from before any edits:
    // kolliInv 10, ekKolli 5, vkKolli 3 and vjKolli 2 give 10 + 5 - 3 + 2 = 14.
    w.kolliBestand = w.figures.kolliInv + w.figures.ekKolli - w.figures.vkKolli + w.figures.vjKolli;
    lagerSetzen(m_conn, m_artikel, m_shown.figures, w);
    zeigeIst();
}

} // namespace kh
