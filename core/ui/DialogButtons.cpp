#include "core/ui/DialogButtons.h"

#include <QDialog>
#include <QPushButton>

namespace kh {

OkCancelButtons makeOkCancelButtons(QDialog* dialog, QWidget* parent)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), parent);
    ok->setObjectName(QStringLiteral("BB_OK"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), parent);
    cancel->setObjectName(QStringLiteral("BB_Cancel"));
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

} // namespace kh
