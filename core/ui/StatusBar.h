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

    // How a panel's width follows its design width.
    enum class PanelWidth {
        Fixed,    // always the design width
        FitsText, // the design width, wider while the text needs more
        Yields,   // the design width, narrower when the bar lacks room (its
                  // text is cut then): it never forces the window wider
    };

    // Adds a panel at the right of the existing ones; returns its index.
    int addPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                 PanelWidth mode = PanelWidth::Fixed);
    int PanelCount() const { return int(m_panels.size()); }
    void setPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    const QLabel* Panel(int index) const;

    // The text shown while the bar has no panels.
    void setSimpleText(const QString& text);
    QString SimpleText() const { return m_simpleText; }

    // Switches a bar with panels to its simple text and back (the panels
    // keep their texts meanwhile).
    void setSimplePanel(bool simple);
    bool SimplePanel() const { return m_simplePanel; }

private:
    struct PanelSlot
    {
        QLabel* label;
        int width;
        PanelWidth mode;
    };
    QVector<PanelSlot> m_panels;
    QLabel* m_simple = nullptr;
    QString m_simpleText;
    bool m_simplePanel = false;
};

} // namespace kh
