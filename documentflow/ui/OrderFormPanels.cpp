/*
 * Builds a right-aligned row of captions and live totals that follow the order header by
 * themselves.
 */
#include "documentflow/ui/OrderFormPanels.h"

#include "documentflow/ui/FieldDisplay.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kh {

// The widgets belong to parent, but the layout has no owner until the caller adds it to one.
QHBoxLayout* orderTotalsPanel(kh::db::DataSet& kopf, QWidget* parent)
{
    auto* l = new QHBoxLayout;
    l->addStretch();
    const std::pair<const char*, const char*> summen[] = {
        {"B:", "BE_BRUTTO"}, {"M:", "BE_STGESAMT"}, {"N:", "BE_NETTO"}, {"PW", "BE_PFANDWERT"}, {"NW", "BE_NETTOWARENWERT"}};
    for (const auto& [titel, feld] : summen) {
        auto* wert = new FieldDisplay(kopf, QString::fromLatin1(feld), parent);
        // Replaces the DBE_ name that FieldDisplay gave itself.
        wert->setObjectName(QStringLiteral("SUM_") + QLatin1String(feld));
        wert->setMaximumWidth(110);
        wert->setFocusPolicy(Qt::NoFocus);
        l->addWidget(new QLabel(QString::fromLatin1(titel), parent));
        l->addWidget(wert);
    }
    return l;
}

} // namespace kh
