/*
 * Creates the two buttons and connects them to the dialog; placing them in a layout is left to the
 * caller.
 */
#include "core/ui/DialogButtons.h"

#include <QDialog>
#include <QPushButton>

namespace kh {

OkCancelButtons makeOkCancelButtons(QDialog* dialog, QWidget* parent)
{
    return makeOkCancelButtons(dialog, parent, QStringLiteral("Abbrechen"));
}

OkCancelButtons makeOkCancelButtons(QDialog* dialog, QWidget* parent, const QString& cancelText,
                                    std::function<void()> ok)
{
    auto* okButton = new QPushButton(QStringLiteral("OK"), parent);
    okButton->setObjectName(QStringLiteral("BB_OK"));
    auto* cancel = new QPushButton(cancelText, parent);
    cancel->setObjectName(QStringLiteral("BB_Cancel"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
    // click one.
    for (QPushButton* b : {okButton, cancel})
        b->setAutoDefault(false);
    // With a callback set, OK does not close the dialog by itself: the callback has to call
    // accept.
    if (ok)
        QObject::connect(okButton, &QPushButton::clicked, dialog, [ok = std::move(ok)] { ok(); });
    else
        QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {okButton, cancel};
}

} // namespace kh
