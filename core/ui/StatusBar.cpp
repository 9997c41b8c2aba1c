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

int StatusBar::addPanel(int width, Qt::Alignment alignment)
{
    if (m_panels.isEmpty()) {
        removeWidget(m_simple);
        m_simple->hide();
    }
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedWidth(width);
    panel->setAlignment(alignment);
    addWidget(panel);
    panel->show();
    m_panels.append(panel);
    return int(m_panels.size()) - 1;
}

void StatusBar::setPanelText(int index, const QString& text)
{
    // A panel is one line high: a hint of several lines is shown on one.
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
}

QString StatusBar::PanelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void StatusBar::setSimpleText(const QString& text)
{
    m_simpleText = text;
    m_simple->setText(text);
}

} // namespace kh
