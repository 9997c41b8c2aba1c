/*
 * Builds the replace window and turns its two replace buttons into one callback. The dialog
 * searches nothing itself: its owner sets onReplace and reads both texts from the dialog when
 * called. Replacing does not close it, so several replacements can follow one another.
 */
#include "core/ui/ReplaceTextDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kh {

ReplaceTextDialog::ReplaceTextDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Ersetzen"));
    auto* layout = new QGridLayout(this);
    Suchtext = new QLineEdit(this);
    Suchtext->setObjectName(QStringLiteral("Suchtext"));
    Ersatztext = new QLineEdit(this);
    Ersatztext->setObjectName(QStringLiteral("Ersatztext"));
    auto* findLabel = new QLabel(QStringLiteral("Suchen &nach:"), this);
    // The buddy makes the label's mnemonic, Alt+N here, move the focus to the field.
    findLabel->setBuddy(Suchtext);
    auto* replaceLabel = new QLabel(QStringLiteral("Ersetzen &durch:"), this);
    replaceLabel->setBuddy(Ersatztext);
    BT_Ersetzen = new QPushButton(QStringLiteral("&Ersetzen"), this);
    BT_Ersetzen->setObjectName(QStringLiteral("BT_Ersetzen"));
    // Enter in either text field triggers a single replacement, not the replacement of all.
    BT_Ersetzen->setDefault(true);
    BT_AlleErsetzen = new QPushButton(QStringLiteral("&Alle ersetzen"), this);
    BT_AlleErsetzen->setObjectName(QStringLiteral("BT_AlleErsetzen"));
    BT_Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BT_Abbrechen->setObjectName(QStringLiteral("BT_Abbrechen"));
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(Suchtext, 0, 1);
    layout->addWidget(BT_Ersetzen, 0, 2);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(Ersatztext, 1, 1);
    layout->addWidget(BT_AlleErsetzen, 1, 2);
    layout->addWidget(BT_Abbrechen, 2, 2);
    connect(BT_Ersetzen, &QPushButton::clicked, this, [this] {
        // Looked up at each click, so the handler may be set after construction; without one the
        // button does nothing.
        if (onReplace)
            onReplace(false);
    });
    connect(BT_AlleErsetzen, &QPushButton::clicked, this, [this] {
        if (onReplace)
            onReplace(true);
    });
    connect(BT_Abbrechen, &QPushButton::clicked, this, &QDialog::close);
}

// Returned as typed, without trimming, because blanks can be part of the text looked for.
QString ReplaceTextDialog::FindText() const
{
    return Suchtext->text();
}

QString ReplaceTextDialog::ReplaceText() const
{
    return Ersatztext->text();
}

} // namespace kh
