/*
 * Builds the search window and leaves the search itself to whoever sets onFind: the dialog holds
 * the text and reports a click on "Weitersuchen".
 */
#include "core/ui/FindTextDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kh {

FindTextDialog::FindTextDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Suchen"));
    auto* layout = new QGridLayout(this);
    Suchtext = new QLineEdit(this);
    Suchtext->setObjectName(QStringLiteral("Suchtext"));
    auto* label = new QLabel(QStringLiteral("Suchen &nach:"), this);
    label->setBuddy(Suchtext);
    BT_Weiter = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    BT_Weiter->setObjectName(QStringLiteral("BT_Weiter"));
    // Enter in the text field triggers this button, so a search can be repeated from the keyboard.
    BT_Weiter->setDefault(true);
    BT_Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BT_Abbrechen->setObjectName(QStringLiteral("BT_Abbrechen"));
    layout->addWidget(label, 0, 0);
    layout->addWidget(Suchtext, 0, 1);
    layout->addWidget(BT_Weiter, 0, 2);
    layout->addWidget(BT_Abbrechen, 1, 2);
    connect(BT_Weiter, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so a click before onFind is set does nothing.
        if (onFind)
            onFind();
    });
    connect(BT_Abbrechen, &QPushButton::clicked, this, &QDialog::close);
}

QString FindTextDialog::FindText() const
{
    return Suchtext->text();
}

void FindTextDialog::setFindText(const QString& text)
{
    Suchtext->setText(text);
}

} // namespace kh
