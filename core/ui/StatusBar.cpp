/*
 * Holds one label for the simple text and a list of labels for the panels, and shows one or the
 * other. The first addPanel takes the simple label out of the bar; from then on setSimplePanel
 * swaps the two.
 */
#include "core/ui/StatusBar.h"

#include <QLabel>

namespace kh {

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent)
    , m_simple(new QLabel(this))
{
    setSizeGripEnabled(false);
    addWidget(m_simple, 1);
}

int StatusBar::addPanel(int width, Qt::Alignment alignment, PanelWidth mode)
{
    if (m_panels.isEmpty()) {
        removeWidget(m_simple);
        m_simple->hide();
    }
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(alignment);
    // Ignored keeps the text's length out of the layout, and the stretch of 1 lets the panel grow
    // up to its maximum, the design width.
    if (mode == PanelWidth::Yields) {
        panel->setMinimumWidth(0);
        panel->setMaximumWidth(width);
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        addWidget(panel, 1);
    } else {
        panel->setFixedWidth(width);
        addWidget(panel);
    }
    panel->show();
    m_panels.append(PanelSlot{panel, width, mode});
    return int(m_panels.size()) - 1;
}

void StatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= m_panels.size())
        return;
    const PanelSlot& panel = m_panels[index];
    // A panel is one line high: a hint of several lines is shown on one.
    panel.label->setText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
    // The design width is the lower bound: with 80, a text needing 120 gives 120, and a later one
    // needing 50 gives 80 again.
    if (panel.mode == PanelWidth::FitsText)
        panel.label->setFixedWidth(qMax(panel.width, panel.label->sizeHint().width()));
}

QString StatusBar::PanelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index].label->text() : QString();
}

const QLabel* StatusBar::Panel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index].label : nullptr;
}

void StatusBar::setSimplePanel(bool simple)
{
    // A bar without panels shows its simple text already, so the flag stays false there.
    if (simple == m_simplePanel || m_panels.isEmpty())
        return;
    m_simplePanel = simple;
    for (const PanelSlot& panel : std::as_const(m_panels))
        panel.label->setVisible(!simple);
    if (simple) {
        addWidget(m_simple, 1);
        m_simple->show();
    } else {
        removeWidget(m_simple);
        m_simple->hide();
    }
}

void StatusBar::setSimpleText(const QString& text)
{
    m_simpleText = text;
    m_simple->setText(text);
}

} // namespace kh
