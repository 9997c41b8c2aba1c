#pragma once
// A status bar that is either one simple text or a row of fixed-width
// panels, as the windows of the system use it.

#include <QStatusBar>
#include <QString>
#include <QVector>

class QLabel;

namespace kh {

class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Adds a panel at the right of the existing ones; returns its index.
    int addPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    int PanelCount() const { return int(m_panels.size()); }
    void setPanelText(int index, const QString& text);
    QString PanelText(int index) const;

    // The text shown while the bar has no panels.
    void setSimpleText(const QString& text);
    QString SimpleText() const { return m_simpleText; }

private:
    QVector<QLabel*> m_panels;
    QLabel* m_simple = nullptr;
    QString m_simpleText;
};

} // namespace kh
